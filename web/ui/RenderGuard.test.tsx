// @vitest-environment happy-dom
import { render } from 'preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { NOT_SHOWN, RenderGuard } from './RenderGuard';
import { mount, pageText, problemOf, unmountAll, until } from './testing';

afterEach(unmountAll);

function Item({ title }: { title: string | null }) {
  return <h2>{title!.toUpperCase()}</h2>;
}

function Screen({ title }: { title: string | null }) {
  return (
    <main>
      <nav>The list</nav>
      <RenderGuard key={String(title)}>
        <Item title={title} />
      </RenderGuard>
    </main>
  );
}

describe('RenderGuard', () => {
  it('says so in place of a part that failed to draw, and draws the next choice afresh', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const page = await mount(<Screen title={null} />);
    await until(() => problemOf(page) !== null);
    expect(problemOf(page)).toBe(NOT_SHOWN);
    expect(pageText(page)).toContain('The list');
    render(<Screen title="bank" />, page);
    await until(() => pageText(page).includes('BANK'));
    expect(problemOf(page)).toBeNull();
    vi.restoreAllMocks();
  });
});
