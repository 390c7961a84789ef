/** A typed code as sent: every white-space character removed ("123 456" → "123456"). */
export const withoutSpaces = (code: string): string => code.replace(/\s+/g, '');
