// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AppContext, idleAppContext } from '../../pageKit/AppContext';
import type { Session } from '../../core/account';
import { ApiError, type CookieClient } from '../../core/api';
import { blankItem, itemTypes, type ItemValueV2 } from '../../core/items';
import type { Reminder } from '../../core/operations';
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
} from '../../ui/testing';
import { BAD_TOTP, MISSING_TITLE } from './editorRules';
import { ItemEditor, type ItemEditorProps } from './ItemEditor';

afterEach(unmountAll);

function serviceWith(reminder: Reminder | 'fails' | undefined) {
  const get = vi.fn(async () => {
    if (reminder === 'fails') throw new ApiError(500, 'http_500');
    if (!reminder) throw new ApiError(404, 'not_found');
    return reminder;
  });
  return { get } as unknown as CookieClient & { get: typeof get };
}

async function editor(props: Partial<ItemEditorProps>, reminder?: Reminder | 'fails') {
  const onSave = vi.fn();
  const http = serviceWith(reminder);
  const app = {
    ...idleAppContext(http),
    session: { me: { email: 'me@example.com' } } as unknown as Session,
  };
  const root = await mount(
    <AppContext.Provider value={app}>
      <ItemEditor onSave={onSave} onCancel={() => {}} {...props} />
    </AppContext.Provider>,
  );
  return { root, onSave, http };
}

async function choose(element: HTMLSelectElement, value: string) {
  element.value = value;
  element.dispatchEvent(new Event('change', { bubbles: true }));
  await until(() => true);
}

const byName = (root: ParentNode, name: string) =>
  root.querySelector<HTMLInputElement>(`[aria-label="${name}"]`)!;

describe('ItemEditor', () => {
  it.each(itemTypes.map((template) => [template.type, template]))(
    'shows the form of "%s"',
    async (_type, template) => {
      const { root } = await editor({
        initial: { ...blankItem(template.type), type: template.type },
      });
      for (const one of template.fields) {
        const input = field(root, one.label);
        const expected = { multiline: 'TEXTAREA', date: 'INPUT', text: 'INPUT', secret: 'INPUT' };
        expect(input.tagName).toBe(expected[one.kind]);
        if (one.kind === 'secret') expect(input.type).toBe('password');
        if (one.kind === 'date') expect(input.type).toBe('date');
        if (one.kind === 'multiline')
          expect(input.getAttribute('rows')).toBe(one.key === 'letter' ? '12' : '4');
      }
      if (template.warning) expect(pageText(root)).toContain(template.warning);
      expect(pageText(root).includes('Websites')).toBe(template.type === 'login');
    },
  );

  it('offers the visible kinds, grouped, and keeps shared fields from login to card', async () => {
    const { root, onSave } = await editor({ isNew: true });
    const kind = field(root, 'Kind of item') as unknown as HTMLSelectElement;
    expect(kind.options.length).toBe(itemTypes.filter((one) => !one.hidden).length);
    expect(kind.querySelector('optgroup')!.label).toBe('★ Common');
    await type(field(root, 'Title'), 'Shop');
    await type(field(root, 'Notes'), 'kept');
    await type(field(root, 'Password'), 'dropped');
    await choose(kind, 'card');
    await click(button(root, 'Save'));
    const [saved] = onSave.mock.calls[0]!;
    expect(saved).toMatchObject({ type: 'card', title: 'Shop', fields: { notes: 'kept' } });
    expect(saved.fields.password).toBeUndefined();
  });

  it('refuses a bad one-time-code secret and keeps every entry', async () => {
    const { root, onSave } = await editor({ isNew: true });
    await type(field(root, 'Title'), 'Shop');
    await click(button(root, 'Add website'));
    await type(byName(root, 'Website 1'), 'https://shop.example');
    await click(button(root, 'Add field'));
    await type(byName(root, 'Field 1 name'), 'PIN');
    await type(field(root, 'One-time code secret (optional)'), 'not a key!');
    await click(button(root, 'Save'));
    expect(onSave).not.toHaveBeenCalled();
    expect(problemOf(root)).toBe(BAD_TOTP);
    expect(byName(root, 'Website 1').value).toBe('https://shop.example');
    expect(byName(root, 'Field 1 name').value).toBe('PIN');
    await type(field(root, 'One-time code secret (optional)'), 'JBSWY3DPEHPK3PXP');
    expect(problemOf(root)).toBeNull();
    await click(button(root, 'Save'));
    expect(onSave).toHaveBeenCalledTimes(1);
  });

  it('refuses an item without a title in place and saves once one is typed', async () => {
    const { root, onSave } = await editor({ isNew: true });
    await type(field(root, 'Notes'), 'kept');
    for (const title of ['', '   ']) {
      await type(field(root, 'Title'), title);
      await click(button(root, 'Save'));
      expect(onSave).not.toHaveBeenCalled();
      expect(problemOf(root)).toBe(MISSING_TITLE);
      expect(field(root, 'Title').getAttribute('aria-invalid')).toBe('true');
    }
    expect(field(root, 'Notes').value).toBe('kept');
    await type(field(root, 'Title'), 'Shop');
    expect(problemOf(root)).toBeNull();
    await click(button(root, 'Save'));
    expect(onSave.mock.calls[0]![0]).toMatchObject({ title: 'Shop', fields: { notes: 'kept' } });
  });

  it('reveals a secret field with Show and hides it with Hide', async () => {
    const { root } = await editor({});
    const password = field(root, 'Password');
    expect(password.type).toBe('password');
    await click(button(root, 'Show'));
    expect(field(root, 'Password').type).toBe('text');
    await click(button(root, 'Hide'));
    expect(field(root, 'Password').type).toBe('password');
    expect(() => button(root, 'Generate')).toThrow();
  });

  const passport = {
    ...blankItem('identity'),
    title: 'Passport',
    fields: { ...blankItem('identity').fields, expires: '2027-05-31' },
  } as ItemValueV2;
  const stored: Reminder = { email: 'ann@example.com', expiresOn: '2027-05-31', leadDays: 14 };

  it('starts the warning from the stored reminder and deletes it when switched off', async () => {
    const { root, onSave, http } = await editor({ initial: passport, itemId: 'i1' }, stored);
    await until(() => pageText(root).includes('Email to warn'));
    expect(http.get).toHaveBeenCalledWith('/api/items/i1/reminder');
    expect(field(root, 'Email to warn').value).toBe('ann@example.com');
    expect(byName(root, 'Warn how long before').value).toBe('2');
    await click(button(root, 'Save'));
    expect(onSave.mock.calls[0]![1]).toBeUndefined();
    const tick = root.querySelector<HTMLInputElement>('fieldset input[type="checkbox"]')!;
    await click(tick);
    await click(button(root, 'Save'));
    expect(onSave.mock.calls[1]![1]).toBeNull();
  });

  it('ignores a failed reminder fetch and blocks a bad e-mail only on save', async () => {
    const { root, onSave } = await editor({ initial: passport, itemId: 'i1' }, 'fails');
    expect(pageText(root)).toContain('Warn me before this expires (2027-05-31)');
    await click(root.querySelector<HTMLInputElement>('fieldset input[type="checkbox"]')!);
    await type(field(root, 'Email to warn'), 'nobody');
    expect(problemOf(root)).toBeNull();
    await click(button(root, 'Save'));
    expect(problemOf(root)).toBe('Enter the email address to warn.');
    expect(onSave).not.toHaveBeenCalled();
    await type(field(root, 'Email to warn'), 'ann@example.com');
    await click(button(root, 'Save'));
    expect(onSave.mock.calls[0]![1]).toEqual({ ...stored, leadDays: 31 });
  });
});
