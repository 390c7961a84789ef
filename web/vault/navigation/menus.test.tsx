// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act } from 'preact/test-utils';
import { button, mount, queryButton, unmountAll } from '../../ui/testing';
import { MenuButton, UnitSwitcher, type SwitcherUnit } from './menus';

afterEach(unmountAll);

const click = (element: Element) => act(() => (element as HTMLElement).click());
const menuLabels = (root: Element) =>
  [...root.querySelectorAll('[role=menuitem]')].map((entry) => entry.textContent);

describe('MenuButton', () => {
  it('opens on its toggle, runs the chosen entry and closes', async () => {
    const run = vi.fn();
    const root = await mount(
      <MenuButton
        label="More for Taxes"
        entries={[
          { icon: 'edit', label: 'Rename', run },
          { icon: 'trash', label: 'Delete', run: () => {}, danger: true, disabled: true },
        ]}
      />,
    );
    const toggle = root.querySelector('button[aria-label="More for Taxes"]')!;
    await click(toggle);
    expect(root.querySelector('[role=menu]')!.getAttribute('aria-label')).toBe('More for Taxes');
    expect(menuLabels(root)).toEqual(['Rename', 'Delete']);
    expect(button(root, 'Delete').disabled).toBe(true);
    await click(button(root, 'Rename'));
    expect(run).toHaveBeenCalledOnce();
    expect(root.querySelector('[role=menu]')).toBeNull();
  });

  it.each([
    ['a click elsewhere', () => document.body.click()],
    ['Escape', () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))],
  ])('closes on %s', async (_, close) => {
    const root = await mount(
      <MenuButton label="More" entries={[{ label: 'Rename', run: () => {} }]} />,
    );
    await click(root.querySelector('button')!);
    expect(root.querySelector('[role=menu]')).not.toBeNull();
    await act(close);
    expect(root.querySelector('[role=menu]')).toBeNull();
  });
});

describe('UnitSwitcher', () => {
  const home: SwitcherUnit = { id: 'v1', name: 'Home' };
  const team: SwitcherUnit = { id: 'v2', name: 'Team', shared: true };
  const incoming: SwitcherUnit = { id: 'shared', name: 'Shared with me' };
  const mum: SwitcherUnit = { id: 'v3', name: 'Mum' };

  it.each([
    [0, 'Shared with me'],
    [3, 'Shared with me (3)'],
  ])('lists every unit in order (%i incoming)', async (incomingCount, sharedLabel) => {
    const onChoose = vi.fn();
    const onHome = vi.fn();
    const root = await mount(
      <UnitSwitcher
        vaults={[home, team]}
        inherited={[mum]}
        incomingCount={incomingCount}
        unitClosed={(unit) => unit.id === 'v2'}
        current="v1"
        onChoose={onChoose}
        onHome={onHome}
        incoming={incoming}
      />,
    );
    await click(button(root, 'Vaults ▾'));
    expect(root.querySelector('[role=menu]')!.getAttribute('aria-label')).toBe('Switch vault');
    expect(menuLabels(root)).toEqual([
      'All vaults',
      'Home',
      'Open Team (shared)',
      sharedLabel,
      'Mum (read-only)',
    ]);
    expect(button(root, 'Home').getAttribute('aria-current')).toBe('true');
    expect(button(root, 'Open Team (shared)').querySelector('svg')).not.toBeNull();
    await click(button(root, 'Open Team (shared)'));
    expect(onChoose).toHaveBeenCalledWith(team);
    expect(queryButton(root, 'All vaults')).toBeUndefined();
    await click(button(root, 'Vaults ▾'));
    await click(button(root, 'All vaults'));
    expect(onHome).toHaveBeenCalledOnce();
  });
});
