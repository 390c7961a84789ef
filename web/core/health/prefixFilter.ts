// A compact, one-sided index of a set of texts: whether a text may be one of
// them, and whether one of them may start with it. "Maybe" can be wrong, "no"
// never is. Texts are hashed a UTF-16 code unit at a time, so whoever
// lengthens a slice character by character extends its hashes instead of
// slicing (two hashes, two bits per text, as in a Bloom filter).

/** The hashes of the empty text. */
export const emptyHashes: { readonly a: number; readonly b: number } = {
  a: 0x811c9dc5,
  b: 0x2f1a8b3d,
};

/** The first hash of a text one code unit longer. */
export const extendA = (hash: number, code: number): number => Math.imul(hash ^ code, 0x01000193);

/** The second hash of a text one code unit longer. */
export function extendB(hash: number, code: number): number {
  const mixed = Math.imul(hash + code, 0x5bd1e995);
  return mixed ^ (mixed >>> 15);
}

/** A set of bits addressed by the two hashes of a text. */
class Bits {
  private readonly words: Uint32Array;
  private readonly mask: number;

  /** Room for `count` texts at about one wrong "maybe" in a hundred. */
  constructor(count: number) {
    let size = 1024;
    while (size < count * 8) size *= 2;
    this.words = new Uint32Array(size / 32);
    this.mask = size - 1;
  }

  add(a: number, b: number) {
    const first = (a ^ (a >>> 16)) & this.mask;
    const second = (b ^ (b >>> 13)) & this.mask;
    this.words[first >>> 5]! |= 1 << (first & 31);
    this.words[second >>> 5]! |= 1 << (second & 31);
  }

  has(a: number, b: number): boolean {
    const first = (a ^ (a >>> 16)) & this.mask;
    const second = (b ^ (b >>> 13)) & this.mask;
    return (
      ((this.words[first >>> 5]! >>> (first & 31)) & 1) === 1 &&
      ((this.words[second >>> 5]! >>> (second & 31)) & 1) === 1
    );
  }
}

export class PrefixFilter {
  private readonly whole: Bits;
  private readonly prefixes: Bits;

  constructor(texts: readonly string[]) {
    let units = 0;
    for (const text of texts) units += text.length;
    this.whole = new Bits(texts.length);
    // A text's prefixes, the empty one included: at most one more than its units.
    this.prefixes = new Bits(units + texts.length);
    for (const text of texts) {
      let { a, b } = emptyHashes;
      this.prefixes.add(a, b);
      for (let index = 0; index < text.length; index += 1) {
        const code = text.charCodeAt(index);
        a = extendA(a, code);
        b = extendB(b, code);
        this.prefixes.add(a, b);
      }
      this.whole.add(a, b);
    }
  }

  /** Whether the text with these hashes may be one of the texts. */
  mayContain(a: number, b: number): boolean {
    return this.whole.has(a, b);
  }

  /** Whether one of the texts may start with the text with these hashes. */
  mayStartWith(a: number, b: number): boolean {
    return this.prefixes.has(a, b);
  }
}
