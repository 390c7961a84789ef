// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { Session } from '../core/account';
import type { ServiceClient } from '../core/api';
import { randomKey } from '../core/crypto';
import {
  button,
  click,
  field,
  mount,
  pageText,
  problemOf,
  submit,
  type,
  unmountAll,
  until,
} from '../ui/testing';
import { KitWizard } from './KitWizard';

let session: Pick<Session, 'me' | 'vmk'>;
beforeAll(async () => {
  session = { me: { email: 'ann@example.com' } as Session['me'], vmk: await randomKey() };
});
afterEach(async () => {
  vi.useRealTimers();
  await unmountAll();
});

function setUp({ saved = () => true }: { saved?: (name: string) => boolean } = {}) {
  const puts: { delayDays: number; parts: { holderLabel: string }[] }[] = [];
  const http = {
    put: async (_path: string, body: unknown) => (puts.push(body as (typeof puts)[0]), {}),
  } as unknown as ServiceClient;
  const downloads: { name: string; at: number }[] = [];
  const download = async (name: string) => {
    downloads.push({ name, at: Date.now() });
    return saved(name) ? name : undefined;
  };
  const done = vi.fn();
  const wizard = () => (
    <KitWizard
      http={http}
      session={session}
      onDone={done}
      download={download}
      origin="https://vault.example"
    />
  );
  return { puts, downloads, done, wizard };
}

const radio = (root: Element, text: string) =>
  [...root.querySelectorAll('label')]
    .find((label) => label.textContent?.includes(text))!
    .querySelector('input')!;

describe('KitWizard', () => {
  it('keeps the strong scheme until its risk is acknowledged, and forgets the tick on a change', async () => {
    const { wizard } = setUp();
    const root = await mount(wizard());
    expect(pageText(root)).toContain("If you can't open your vault, who can?");
    await click(radio(root, 'Both of two people, no waiting period'));
    expect(button(root, 'Next').disabled).toBe(true);
    expect(pageText(root)).not.toContain('Waiting period');
    const tick = radio(root, 'I understand there will be no chance to stop an unlock.');
    await click(tick);
    expect(button(root, 'Next').disabled).toBe(false);
    await click(radio(root, 'Both of two people, with a waiting period'));
    await click(radio(root, 'Both of two people, no waiting period'));
    expect(radio(root, 'I understand').checked).toBe(false);
    expect(button(root, 'Next').disabled).toBe(true);
  });

  it('refuses a holder name of spaces and sends nothing', async () => {
    const { wizard, puts } = setUp();
    const root = await mount(wizard());
    await submit(root.querySelector('form')!);
    await type(field(root, 'Who holds part 2'), '   ');
    await submit(root.querySelector('form')!);
    await until(() => problemOf(root) !== null);
    expect(problemOf(root)).toBe('Every part needs a holder name');
    expect(puts).toEqual([]);
  });

  it('registers no waiting period for the scheme without one', async () => {
    const { wizard, puts } = setUp();
    const root = await mount(wizard());
    await click(radio(root, '14 days'));
    await click(radio(root, 'Both of two people, no waiting period'));
    await click(radio(root, 'I understand'));
    await submit(root.querySelector('form')!);
    await submit(root.querySelector('form')!);
    await until(() => puts.length === 1);
    expect(puts[0]!.delayDays).toBe(0);
  });

  it('downloads one file per part half a second apart, then finishes when every part is ticked', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const { wizard, puts, downloads, done } = setUp();
    const root = await mount(wizard());
    await submit(root.querySelector('form')!);
    await type(field(root, 'Who holds part 1'), 'José Núñez / Trust');
    await submit(root.querySelector('form')!);
    await until(() => pageText(root).includes('Print your emergency kit'));
    expect(puts[0]!.parts.map((part) => part.holderLabel)).toEqual([
      'José Núñez / Trust',
      'My attorney',
      'Safe-deposit box or executor',
    ]);
    await vi.advanceTimersByTimeAsync(1_100);
    await until(() => downloads.length === 3);
    expect(downloads.map((file) => file.name)).toEqual([
      'Tessalock_emergency_key_part_1_of_3_Jose_Nunez_Trust.pdf',
      'Tessalock_emergency_key_part_2_of_3_My_attorney.pdf',
      'Tessalock_emergency_key_part_3_of_3_Safe_deposit_box_or_executor.pdf',
    ]);
    expect(downloads[1]!.at - downloads[0]!.at).toBeGreaterThanOrEqual(500);
    expect(downloads[2]!.at - downloads[1]!.at).toBeGreaterThanOrEqual(500);
    expect(root.querySelectorAll('.kit-page')).toHaveLength(3);
    expect(problemOf(root)).toBeNull();

    await click(button(root, 'I have printed it'));
    const boxes = [...root.querySelectorAll<HTMLInputElement>('input[type=checkbox]')];
    expect(boxes).toHaveLength(3);
    for (const box of boxes.slice(0, 2)) await click(box);
    expect(button(root, 'Finish').disabled).toBe(true);
    await click(boxes[2]!);
    expect(button(root, 'Finish').disabled).toBe(false);
    await submit(root.querySelector('form')!);
    expect(done).toHaveBeenCalledWith({ m: 2, n: 3, delayDays: 7 });
    expect(root.querySelector('.kit-page')).toBeNull();
    expect(pageText(root)).toBe('');
  });

  it('names a file that was not saved and keeps the way to try again', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const { wizard, downloads } = setUp({ saved: (name) => !name.includes('part_2') });
    const root = await mount(wizard());
    await submit(root.querySelector('form')!);
    await submit(root.querySelector('form')!);
    await until(() => pageText(root).includes('Print your emergency kit'));
    await vi.advanceTimersByTimeAsync(1_100);
    await until(() => problemOf(root) !== null);
    expect(problemOf(root)).toBe(
      'These files could not be saved: Tessalock_emergency_key_part_2_of_3_My_attorney.pdf',
    );
    expect(button(root, 'Download the 3 PDFs again')).toBeTruthy();
    expect(button(root, 'Print the kit')).toBeTruthy();
    expect(downloads).toHaveLength(3);
  });
});
