import { DOMParser as XmlDomParser } from '@xmldom/xmldom';

/**
 * An XML parser for the KeePass reader where the worker has none: every error other than a
 * warning aborts the parse, and document type declarations (the door to entity expansion,
 * which no KeePass file needs) are refused outright.
 */
class StrictXmlParser {
  parseFromString(text: string, mimeType: string): unknown {
    if (/<!DOCTYPE/i.test(text)) throw new Error('document type declarations are not accepted');
    const parser = new XmlDomParser({
      onError: (level, message) => {
        if (level !== 'warning') throw new Error(message);
      },
    });
    return parser.parseFromString(text, mimeType as 'application/xml');
  }
}

/** Runs `work` with a global DOMParser, supplying one only for its duration when there is none. */
export async function withXmlParser<T>(work: () => Promise<T>): Promise<T> {
  const scope = globalThis as { DOMParser?: unknown };
  if (scope.DOMParser !== undefined) return work();
  scope.DOMParser = StrictXmlParser;
  try {
    return await work();
  } finally {
    delete scope.DOMParser;
  }
}
