// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { OpsFolder } from '../../core/operations';
import { button, mount, pageText, queryButton, unmountAll } from '../../ui/testing';
import { AttachmentCards, AttachmentTray } from './AttachmentCards';
import { FileCount } from './FileCount';
import { ImageViewer } from './ImageViewer';
import { MediaPlayer } from './MediaPlayer';
import type { Attachment } from './previews';
import { Thumbnail } from './Thumbnail';

const download = vi.hoisted(() => vi.fn());
vi.mock('../../core/operations', () => ({ downloadFile: download }));

const folder = { id: 'f1' } as OpsFolder;
const att = (fileId: string, name: string, type: string, size = 1000): Attachment => ({
  fileId,
  name,
  type,
  size,
});
const photo = att('p1', 'beach.jpg', 'image/jpeg');
const scan = att('p2', 'scan.png', 'image/png');
const big = att('p3', 'huge.png', 'image/png', 9 * 1024 * 1024);
const clip = att('v1', 'clip.mp4', 'video/mp4');
const letter = att('d1', 'letter.pdf', 'application/pdf');

let created: string[];
let revoked: string[];
beforeEach(() => {
  created = [];
  revoked = [];
  let n = 0;
  vi.spyOn(URL, 'createObjectURL').mockImplementation(() => {
    const url = `blob:test/${++n}`;
    created.push(url);
    return url;
  });
  vi.spyOn(URL, 'revokeObjectURL').mockImplementation((url) => void revoked.push(url));
  download.mockReset().mockResolvedValue(new Uint8Array([1, 2, 3]));
  // Without an intersection observer every thumbnail counts as on screen.
  vi.stubGlobal('IntersectionObserver', undefined);
});
afterEach(async () => {
  await unmountAll();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const settle = () => act(() => new Promise((done) => setTimeout(done, 0)));

describe('Thumbnail', () => {
  it('previews a small picture and revokes its address on every change and on unmount', async () => {
    const root = await mount(<Thumbnail folder={folder} att={photo} />);
    await settle();
    expect(root.querySelector('img')!.getAttribute('src')).toBe('blob:test/1');
    await act(() => render(<Thumbnail folder={folder} att={scan} />, root));
    await settle();
    expect(revoked).toEqual(['blob:test/1']);
    expect(root.querySelector('img')!.getAttribute('src')).toBe('blob:test/2');
    await unmountAll();
    expect(revoked.sort()).toEqual(created.sort());
  });

  it.each([
    ['a picture over the limit', big],
    ['a file that is no picture', letter],
  ])('shows the kind icon for %s without downloading', async (_, file) => {
    const root = await mount(<Thumbnail folder={folder} att={file} size={40} />);
    await settle();
    expect(download).not.toHaveBeenCalled();
    expect(root.querySelector('.file-icon')!.getAttribute('width')).toBe('28');
  });

  it('keeps the icon when the download fails or the picture does not decode', async () => {
    download.mockRejectedValueOnce(new Error('gone'));
    const root = await mount(<Thumbnail folder={folder} att={photo} />);
    await settle();
    expect(root.querySelector('img')).toBeNull();
    await act(() => render(<Thumbnail folder={folder} att={scan} />, root));
    await settle();
    await act(() => void root.querySelector('img')!.dispatchEvent(new Event('error')));
    expect(root.querySelector('img')).toBeNull();
    expect(root.querySelector('.file-icon')).not.toBeNull();
  });
});

describe('attachment lists', () => {
  it('offers view, play or download, and asks before removing', async () => {
    const calls = { onView: vi.fn(), onDownload: vi.fn(), onRemove: vi.fn() };
    const root = await mount(
      <AttachmentCards folder={folder} atts={[photo, clip, letter]} readOnly={false} {...calls} />,
    );
    const names = [...root.querySelectorAll('button')].map(
      (b) => b.getAttribute('aria-label') ?? b.textContent,
    );
    expect(names).toEqual([
      'View beach.jpg',
      'View beach.jpg',
      'Download beach.jpg',
      'Remove beach.jpg',
      'Play clip.mp4',
      'Play clip.mp4',
      'Download clip.mp4',
      'Remove clip.mp4',
      'Download letter.pdf',
      'Download letter.pdf',
      'Remove letter.pdf',
    ]);
    await act(() => root.querySelector<HTMLButtonElement>('[aria-label="Play clip.mp4"]')!.click());
    expect(calls.onView).toHaveBeenCalledWith(clip);
    await act(() =>
      root.querySelector<HTMLButtonElement>('[aria-label="Remove beach.jpg"]')!.click(),
    );
    await act(() =>
      root.querySelector<HTMLButtonElement>('[aria-label="Remove letter.pdf"]')!.click(),
    );
    expect(root.querySelectorAll('.attachment-confirm')).toHaveLength(1);
    expect(queryButton(root, 'Yes, remove beach.jpg')).toBeUndefined();
    await act(() => button(root, 'Yes, remove letter.pdf').click());
    expect(calls.onRemove).toHaveBeenCalledExactlyOnceWith(letter);
    expect(root.textContent).toContain('1000 B');
  });

  it('hides removal when read-only and names the tray "Files"', async () => {
    const root = await mount(
      <div>
        <AttachmentCards
          folder={folder}
          atts={[letter]}
          readOnly
          onView={() => {}}
          onDownload={() => {}}
          onRemove={() => {}}
        />
        <AttachmentTray
          folder={folder}
          atts={[photo, letter]}
          onView={() => {}}
          onDownload={() => {}}
        />
      </div>,
    );
    expect(root.querySelector('[aria-label="Remove letter.pdf"]')).toBeNull();
    const tray = root.querySelector('[aria-label="Files"]')!;
    expect([...tray.querySelectorAll('button')].map((b) => b.getAttribute('aria-label'))).toEqual([
      'View beach.jpg',
      'Download letter.pdf',
    ]);
  });

  it.each([
    [0, null, null],
    [1, '1 file', '1 file attached'],
    [3, '3 files', '3 files attached'],
  ])('counts %i files', async (n, title, name) => {
    const root = await mount(<FileCount n={n} />);
    const count = root.querySelector('.file-count');
    expect(count?.getAttribute('title') ?? null).toBe(title);
    expect(count?.getAttribute('aria-label') ?? null).toBe(name);
  });
});

describe('viewers', () => {
  it('cycles through the pictures only, with wrap-around, and revokes what it made', async () => {
    const onClose = vi.fn();
    const root = await mount(
      <ImageViewer
        folder={folder}
        atts={[photo, letter, scan]}
        index={7}
        onClose={onClose}
        onDownload={() => {}}
      />,
    );
    const dialog = root.querySelector<HTMLElement>('[role=dialog]')!;
    expect(dialog.getAttribute('aria-label')).toBe('Image viewer');
    expect(document.activeElement).toBe(dialog);
    expect(pageText(root)).toContain('Opening…');
    await settle();
    expect(pageText(root)).toContain('scan.png2 of 2');
    expect(root.querySelector('img')!.getAttribute('src')).toBe('blob:test/1');
    expect(queryButton(root, 'Edit photo')).toBeUndefined();
    await act(() => root.querySelector<HTMLButtonElement>('[aria-label="Next picture"]')!.click());
    await settle();
    expect(pageText(root)).toContain('beach.jpg1 of 2');
    await act(
      () =>
        void dialog.dispatchEvent(
          new KeyboardEvent('keydown', { key: 'ArrowLeft', bubbles: true }),
        ),
    );
    await settle();
    expect(pageText(root)).toContain('scan.png2 of 2');
    await act(
      () =>
        void dialog.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })),
    );
    expect(onClose).toHaveBeenCalledOnce();
    await unmountAll();
    expect(created).toHaveLength(3);
    expect(revoked.sort()).toEqual(created.sort());
  });

  it('starts playing by itself once, as soon as it can play', async () => {
    const play = vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
    const root = await mount(
      <MediaPlayer folder={folder} att={clip} onClose={() => {}} onDownload={() => {}} />,
    );
    await settle();
    const video = root.querySelector('video')!;
    expect(play).not.toHaveBeenCalled();
    await act(() => void video.dispatchEvent(new Event('canplay')));
    // After a pause or a seek it can play again: that is the user's to start.
    await act(() => void video.dispatchEvent(new Event('canplay')));
    expect(play).toHaveBeenCalledOnce();
    expect(root.querySelector('[role=alert]')).toBeNull();
  });

  it.each([
    [0, true],
    [1, false],
  ])('after a stall with ready state %i, says it cannot be opened: %s', async (ready, says) => {
    const root = await mount(
      <MediaPlayer folder={folder} att={clip} onClose={() => {}} onDownload={() => {}} />,
    );
    await settle();
    const video = root.querySelector('video')!;
    Object.defineProperty(video, 'readyState', { value: ready });
    await act(() => void video.dispatchEvent(new Event('stalled')));
    expect(root.querySelector('[role=alert]')?.textContent ?? null).toBe(
      says ? 'This file could not be opened. Download it instead.' : null,
    );
  });

  it.each([
    ['a failed download', () => download.mockRejectedValueOnce(new Error('TRUNCATED')), false],
    ['a file the player cannot read', () => {}, true],
  ])('says the video cannot be opened after %s', async (_, prepare, playError) => {
    prepare();
    const onClose = vi.fn();
    const root = await mount(
      <MediaPlayer folder={folder} att={clip} onClose={onClose} onDownload={() => {}} />,
    );
    await settle();
    expect(root.querySelector('[role=dialog]')!.getAttribute('aria-label')).toBe('Video player');
    if (playError) {
      const video = root.querySelector('video')!;
      expect(video.getAttribute('src')).toBe('blob:test/1');
      await act(() => void video.dispatchEvent(new Event('error')));
    }
    expect(root.querySelector('[role=alert]')!.textContent).toBe(
      'This file could not be opened. Download it instead.',
    );
    await act(() => (root.querySelector('.viewer-backdrop') as HTMLElement).click());
    expect(onClose).toHaveBeenCalledOnce();
  });
});
