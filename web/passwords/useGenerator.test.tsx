// @vitest-environment happy-dom
import { afterEach, expect, it, vi } from 'vitest';
import { AppContext, idleAppContext } from '../pageKit/AppContext';
import type { CookieClient } from '../core/api';
import { ItemEditor } from '../vault/items/ItemEditor';
import { button, click, field, mount, unmountAll, until } from '../ui/testing';
import { useGenerator } from './useGenerator';

afterEach(unmountAll);

function EditorWithGenerator() {
  const generator = useGenerator();
  return (
    <>
      <ItemEditor isNew onSave={() => {}} onCancel={() => {}} generate={generator.generate} />
      {generator.dialog}
    </>
  );
}

const dialogValue = (root: HTMLElement) =>
  root.querySelector('output.generator-value')?.textContent ?? '';

it.each([
  { action: 'Use this password', fills: true },
  { action: 'Close', fills: false },
])('"Generate" opens the dialog; $action', async ({ action, fills }) => {
  const http = { get: vi.fn(async () => null) } as unknown as CookieClient;
  const root = await mount(
    <AppContext.Provider value={idleAppContext(http)}>
      <EditorWithGenerator />
    </AppContext.Provider>,
  );
  await click(button(root, 'Generate'));
  await until(() => dialogValue(root) !== '', 'the dialog');
  const shown = dialogValue(root);
  await click(button(root, action));
  await until(() => !root.querySelector('[role="dialog"]'), 'the dialog to close');
  expect(field(root, 'Password').value).toBe(fills ? shown : '');
});
