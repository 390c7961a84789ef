// @vitest-environment happy-dom
import { useState } from 'preact/hooks';
import { afterEach, describe, expect, it } from 'vitest';
import { blur, field, mount, type, unmountAll } from '../ui/testing';
import { PasswordPairInput, passwordsDiffer } from './PasswordPairInput';

afterEach(unmountAll);

describe('passwordsDiffer', () => {
  it.each([
    ['', '', false],
    ['long password', '', false],
    ['long password', 'long password', false],
    ['long password', 'long', true],
    ['long password', 'long passwordX', true],
  ])('%j and %j: %s', (first, repeat, differ) => {
    expect(passwordsDiffer(first, repeat)).toBe(differ);
  });
});

function Pair() {
  const [value, setValue] = useState('');
  const [repeat, setRepeat] = useState('');
  return (
    <PasswordPairInput
      label="Password"
      repeatLabel="Password again"
      value={value}
      repeat={repeat}
      onValue={setValue}
      onRepeat={setRepeat}
    />
  );
}

const MESSAGE = 'The two passwords do not match.';

describe('the password pair', () => {
  it('asks for ten characters and two new passwords', async () => {
    const page = await mount(<Pair />);
    const first = field(page, 'Password');
    const second = field(page, 'Password again');
    expect([first.type, second.type]).toEqual(['password', 'password']);
    expect(first.getAttribute('autocomplete')).toBe('new-password');
    expect(second.getAttribute('autocomplete')).toBe('new-password');
    expect(first.minLength).toBe(10);
    expect(first.required && second.required).toBe(true);
  });

  it('says they differ only once the repeat is as long, or has lost focus', async () => {
    const page = await mount(<Pair />);
    const second = field(page, 'Password again');
    await type(field(page, 'Password'), 'long password');
    await type(second, 'long');
    expect(page.textContent).not.toContain(MESSAGE);
    await type(second, 'long passwore');
    expect(page.textContent).toContain(MESSAGE);
    expect(second.getAttribute('aria-invalid')).toBe('true');
    const message = page.querySelector(`#${CSS.escape(second.getAttribute('aria-describedby')!)}`);
    expect(message!.textContent).toBe(MESSAGE);

    await type(second, 'long');
    expect(page.textContent).not.toContain(MESSAGE);
    await blur(second);
    expect(page.textContent).toContain(MESSAGE);
    await type(second, 'long password');
    expect(page.textContent).not.toContain(MESSAGE);
    expect(second.getAttribute('aria-invalid')).toBeNull();
  });
});
