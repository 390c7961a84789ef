// @vitest-environment happy-dom
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { characterClasses, type GeneratorPolicyInput } from '../core/generator';
import {
  button,
  click,
  field,
  mount,
  pageText,
  problemOf,
  type,
  unmountAll,
  until,
} from '../ui/testing';
import { Generator } from './Generator';
import { bitsLine, CANNOT_GENERATE, generatorProblem } from './generatorSettings';

afterEach(unmountAll);

const valueOf = (root: HTMLElement) =>
  root.querySelector('output.generator-value')?.textContent ?? '';

/** The check box or radio button whose label reads `label`. */
function choice(root: HTMLElement, label: string): HTMLInputElement {
  const found = [...root.querySelectorAll('label')].find(
    (element) => element.textContent?.trim() === label,
  );
  const input = found?.querySelector('input');
  if (!input) throw new Error(`no choice "${label}"`);
  return input;
}

async function open(policy?: GeneratorPolicyInput) {
  const onUse = vi.fn();
  const onClose = vi.fn();
  const root = await mount(<Generator onUse={onUse} onClose={onClose} policy={policy} />);
  await until(() => valueOf(root) !== '', 'a first value');
  return { root, onUse, onClose };
}

async function settled(root: HTMLElement, done: (value: string) => boolean) {
  await until(() => done(valueOf(root)), 'a new value');
  return valueOf(root);
}

describe('Generator', () => {
  it('starts with a 20-character password over every class, strong enough', async () => {
    const { root } = await open();
    const value = valueOf(root);
    expect(value).toHaveLength(20);
    for (const pool of Object.values(characterClasses)) {
      expect([...value].some((c) => pool.includes(c))).toBe(true);
    }
    expect(pageText(root)).toMatch(/\d+ bits of randomness\./);
    expect(pageText(root)).not.toContain('make it longer');
    expect(pageText(root)).toContain('Length: 20');
  });

  it.each([
    { what: 'three words', words: '3', policy: undefined, count: 3, warn: true },
    {
      what: 'the policy minimum over five words',
      words: '5',
      policy: { minWords: 8 },
      count: 8,
      warn: false,
    },
  ])('makes a passphrase of $what', async ({ words, policy, count, warn }) => {
    const { root } = await open(policy);
    await click(choice(root, 'Words'));
    await type(field(root, 'Words: 5'), words);
    const value = await settled(root, (text) => /^[A-Z][a-z]+\d?(-[A-Z][a-z]+\d?)+$/.test(text));
    expect(value.split('-')).toHaveLength(count);
    expect(value).toMatch(/^[A-Z]/);
    expect(value).toMatch(/\d/);
    expect(pageText(root).includes('make it longer for anything that matters.')).toBe(warn);
  });

  it('applies the separator, capitalising and the digit as chosen', async () => {
    const { root } = await open();
    await click(choice(root, 'Words'));
    const separator = field(root, 'Between words') as unknown as HTMLSelectElement;
    await act(() => {
      separator.value = '';
      separator.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await click(choice(root, 'Capitalise'));
    await click(choice(root, 'Add a digit'));
    const value = await settled(root, (text) => /^[a-z]+$/.test(text));
    expect(value.length).toBeGreaterThan(5 * 2);
  });

  it('honours the policy length and classes over the settings', async () => {
    const { root } = await open({ minLength: 30, requireClasses: ['symbols'] });
    await click(choice(root, 'Symbols'));
    const value = await settled(root, (text) => text.length === 30);
    expect([...value].some((c) => characterClasses.symbols.includes(c))).toBe(true);
  });

  it('shows the generator message when no class is left, and Another makes a new value', async () => {
    const { root } = await open();
    const first = valueOf(root);
    await click(button(root, 'Another'));
    await settled(root, (text) => text !== first);
    for (const label of ['a–z', 'A–Z', '0–9', 'Symbols']) await click(choice(root, label));
    await until(() => problemOf(root) !== null, 'the problem');
    expect(problemOf(root)).toBe('Choose at least one kind of character');
    expect(button(root, 'Use this password').disabled).toBe(true);
  });

  it('hands the shown value over, and closes on Close and Escape', async () => {
    const { root, onUse, onClose } = await open();
    const shown = valueOf(root);
    await click(button(root, 'Use this password'));
    expect(onUse).toHaveBeenCalledWith(shown);
    await click(button(root, 'Close'));
    root
      .querySelector('[role="dialog"]')!
      .dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});

it('keeps Tab inside the dialog', async () => {
  const { root } = await open();
  const dialog = root.querySelector<HTMLElement>('[role="dialog"]')!;
  const tab = (shiftKey: boolean) =>
    act(() => {
      document.activeElement!.dispatchEvent(
        new KeyboardEvent('keydown', { key: 'Tab', shiftKey, bubbles: true, cancelable: true }),
      );
    });
  button(root, 'Close').focus();
  await tab(false);
  expect(document.activeElement).toBe(dialog.querySelector('input'));
  await tab(true);
  expect(document.activeElement).toBe(button(root, 'Close'));
});

describe('generator texts', () => {
  it.each([
    [59.99, '59 bits of randomness — make it longer for anything that matters.'],
    [60, '60 bits of randomness.'],
    [128.7, '128 bits of randomness.'],
  ])('bits %s', (bits, line) => expect(bitsLine(bits)).toBe(line));

  it.each([
    [new Error('Use 3-20 words'), 'Use 3-20 words'],
    [new Error(''), CANNOT_GENERATE],
    ['nothing', CANNOT_GENERATE],
  ])('problem of %s', (failure, sentence) => expect(generatorProblem(failure)).toBe(sentence));
});
