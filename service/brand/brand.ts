/** The look the service announces for its sign-in pages. */
export interface Brand {
  /** A CSS colour. */
  colour: string;
  displayName: string;
  /** The organisation label, for the link to the organisation sign-up page. */
  label?: string;
}

const isText = (value: unknown, max: number): value is string =>
  typeof value === 'string' && value.trim() !== '' && value.length <= max;

/** A colour as CSS writes it in a hex, rgb()/hsl() or named form; nothing that could close a declaration. */
const colourPattern = /^(#[0-9a-f]{3,8}|(rgb|rgba|hsl|hsla)\([0-9.,%\s]+\)|[a-z]{3,30})$/i;

/** Reads a brand from its JSON text; throws with the reason when it is not one. */
export function parseBrand(text: string): Brand {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw new Error('TESSALOCK_SERVICE_BRAND must be JSON {"colour", "displayName", "label"}');
  }
  const { colour, displayName, label } = (value ?? {}) as Record<string, unknown>;
  if (!isText(colour, 64) || !colourPattern.test(colour.trim())) {
    throw new Error('TESSALOCK_SERVICE_BRAND needs a CSS colour in "colour"');
  }
  if (!isText(displayName, 100)) throw new Error('TESSALOCK_SERVICE_BRAND needs a "displayName"');
  if (label !== undefined && !isText(label, 100)) {
    throw new Error('TESSALOCK_SERVICE_BRAND has a "label" that is not a short text');
  }
  return { colour: colour.trim(), displayName, ...(label === undefined ? {} : { label }) };
}
