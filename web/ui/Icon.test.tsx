// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { FolderIcon, Icon, IconButton, iconNames, LinkButton } from './Icon';
import { button, mount, unmountAll } from './testing';

afterEach(unmountAll);

describe('icons', () => {
  it('has the full set, each an outline hidden from assistive technology', async () => {
    expect(iconNames).toHaveLength(28);
    const root = await mount(
      <div>
        {iconNames.map((name) => (
          <Icon key={name} name={name} />
        ))}
      </div>,
    );
    for (const svg of root.querySelectorAll('svg')) {
      expect(svg.getAttribute('aria-hidden')).toBe('true');
      expect(svg.getAttribute('viewBox')).toBe('0 0 24 24');
      expect(svg.getAttribute('stroke-width')).toBe('1.8');
      expect(svg.querySelectorAll('path').length).toBeGreaterThan(0);
    }
  });

  it('names an icon button by its label and draws an 18-pixel icon', async () => {
    const root = await mount(
      <div>
        <IconButton icon="trash" label="Delete Taxes" />
        <LinkButton icon="plus">New folder</LinkButton>
        <FolderIcon />
      </div>,
    );
    const iconButton = root.querySelector('button')!;
    expect(iconButton.getAttribute('aria-label')).toBe('Delete Taxes');
    expect(iconButton.title).toBe('Delete Taxes');
    expect(iconButton.querySelector('svg')!.getAttribute('width')).toBe('18');
    expect(button(root, 'New folder').type).toBe('button');
    const fills = [...root.querySelectorAll('.folder-icon path')].map((p) =>
      p.getAttribute('fill'),
    );
    expect(fills).toEqual(['#e8b339', '#f6cd5e']);
  });
});
