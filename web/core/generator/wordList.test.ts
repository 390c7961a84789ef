import { describe, expect, it } from 'vitest';
import { wordList } from './wordList';

describe('wordList', () => {
  it('is the EFF large list of 7,776 distinct lower-case words', () => {
    expect(wordList).toHaveLength(7776);
    expect(new Set(wordList).size).toBe(7776);
    expect(wordList.every((word) => /^[a-z]+(-[a-z]+)?$/.test(word))).toBe(true);
  });

  it.each([
    [0, 'abacus'],
    [1, 'abdomen'],
    [7775, 'zoom'],
    [7774, 'zoology'],
  ])('holds word %i as %s', (index, word) => {
    expect(wordList[index]).toBe(word);
  });

  it('is in alphabetical order, as published', () => {
    expect([...wordList].sort()).toEqual(wordList);
  });
});
