import { render, type VNode } from 'preact';
import { act } from 'preact/test-utils';

/** Helpers for component tests in happy-dom: what a user sees and does, found by visible text. */

export async function mount(vnode: VNode): Promise<HTMLElement> {
  const root = document.createElement('div');
  document.body.append(root);
  await act(() => render(vnode, root));
  return root;
}

export async function unmountAll(): Promise<void> {
  for (const root of [...document.body.children]) await act(() => render(null, root));
  document.body.innerHTML = '';
}

const text = (element: Element): string => (element.textContent ?? '').replace(/\s+/g, ' ').trim();

/** The input whose label reads `label`. */
export function field(root: ParentNode, label: string): HTMLInputElement {
  const found = [...root.querySelectorAll('label')].find((element) => text(element) === label);
  const input = found && root.querySelector<HTMLInputElement>(`#${CSS.escape(found.htmlFor)}`);
  if (!input) throw new Error(`no field labelled "${label}"`);
  return input;
}

export function queryButton(root: ParentNode, label: string): HTMLButtonElement | undefined {
  return [...root.querySelectorAll('button')].find((element) => text(element) === label);
}

export function button(root: ParentNode, label: string): HTMLButtonElement {
  const found = queryButton(root, label);
  if (!found) throw new Error(`no button "${label}"`);
  return found;
}

/** The visible text of the page, spaces folded. */
export const pageText = (root: Element): string => text(root);

/** The problem line's sentence, or null. */
export const problemOf = (root: ParentNode): string | null => {
  const line = root.querySelector('[role="alert"]');
  return line ? text(line) : null;
};

export async function type(input: HTMLInputElement, value: string): Promise<void> {
  await act(() => {
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

export async function blur(input: HTMLInputElement): Promise<void> {
  await act(() => {
    input.dispatchEvent(new FocusEvent('blur'));
    input.dispatchEvent(new FocusEvent('focusout', { bubbles: true }));
  });
}

export async function click(element: HTMLElement): Promise<void> {
  await act(() => element.click());
}

/** Submits the form that holds `element`, as Enter or its submit button would. */
export async function submit(element: Element): Promise<void> {
  const form = element.closest('form');
  if (!form) throw new Error('not inside a form');
  await act(() => {
    form.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true }));
  });
}

/** Lets pending work (service answers, key derivation) finish until `done` holds. */
export async function until(done: () => boolean, what = 'the page to settle'): Promise<void> {
  for (let round = 0; round < 2000; round++) {
    if (done()) return;
    await act(() => new Promise((resolve) => setTimeout(resolve, 5)));
  }
  throw new Error(`gave up waiting for ${what}`);
}
