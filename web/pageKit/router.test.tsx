// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { Link, navigate, usePath } from './router';

function ShowPath() {
  return <output>{usePath()}</output>;
}

let root: HTMLElement;
beforeEach(() => {
  history.replaceState({}, '', '/start');
  root = document.createElement('div');
  document.body.append(root);
  act(() =>
    render(
      <>
        <ShowPath />
        <Link to="/passwords" class="nav">
          Passwords
        </Link>
      </>,
      root,
    ),
  );
});
afterEach(() => {
  act(() => render(null, root));
  root.remove();
});

const shown = () => root.querySelector('output')!.textContent;
const click = (init: MouseEventInit = {}) => {
  const event = new MouseEvent('click', { bubbles: true, cancelable: true, ...init });
  act(() => {
    root.querySelector('a')!.dispatchEvent(event);
  });
  return event;
};

describe('router', () => {
  it('a click on a link moves within the App', () => {
    const before = history.length;
    const event = click();
    expect(event.defaultPrevented).toBe(true);
    expect(location.pathname).toBe('/passwords');
    expect(shown()).toBe('/passwords');
    expect(history.length).toBe(before + 1);
    expect(root.querySelector('a')!.getAttribute('href')).toBe('/passwords');
    expect(root.querySelector('a')!.className).toBe('nav');
  });

  it.each([{ ctrlKey: true }, { metaKey: true }])(
    'with %o held the browser follows the link itself',
    (keys) => {
      const event = click(keys);
      expect(event.defaultPrevented).toBe(false);
      expect(shown()).toBe('/start');
    },
  );

  it('navigate pushes or replaces an entry and tells the readers', () => {
    const before = history.length;
    act(() => navigate('/vault', { replace: true }));
    expect(history.length).toBe(before);
    expect(shown()).toBe('/vault');
    act(() => navigate('/settings'));
    expect(history.length).toBe(before + 1);
    expect(shown()).toBe('/settings');
  });

  it('follows the browser’s own history moves', () => {
    history.pushState({}, '', '/elsewhere');
    act(() => {
      dispatchEvent(new PopStateEvent('popstate'));
    });
    expect(shown()).toBe('/elsewhere');
  });
});
