/** What a page says after copying with the timed clear. */
export const KEPT_SENTENCE =
  'Copied. This browser does not let Tessalock clear the clipboard afterwards: copy something else when you are done.';
export const NO_CLIPBOARD_SENTENCE = 'This browser would not let Tessalock use the clipboard.';
export const copiedSentence = (seconds: number) =>
  `Copied. The clipboard is cleared in ${seconds} seconds.`;
