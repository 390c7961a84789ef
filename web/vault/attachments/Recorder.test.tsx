// @vitest-environment happy-dom
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { button, mount, pageText, unmountAll } from '../../ui/testing';
import { Recorder } from './Recorder';
import { chooseRecorderType, formatDuration, recordingName } from './recording';

describe('recording names and times', () => {
  const at = new Date(2026, 0, 5, 7, 8, 9);
  it.each([
    ['video', 'video/webm;codecs=vp9,opus', 'Video recording 2026-01-05 07.08.09.webm'],
    ['audio', 'audio/ogg;codecs=opus', 'Audio recording 2026-01-05 07.08.09.ogg'],
    ['audio', 'audio/mp4', 'Audio recording 2026-01-05 07.08.09.mp4'],
    ['video', '', 'Video recording 2026-01-05 07.08.09.webm'],
  ] as const)('%s as %s', (kind, type, name) => expect(recordingName(kind, type, at)).toBe(name));

  it.each([
    [0, '0:00'],
    [9.9, '0:09'],
    [75, '1:15'],
    [3599, '59:59'],
    [3600, '1:00:00'],
    [3725, '1:02:05'],
  ])('%d seconds read %s', (seconds, text) => expect(formatDuration(seconds)).toBe(text));

  it('takes the first supported format, or none', () => {
    expect(chooseRecorderType('video', (type) => type === 'video/webm')).toBe('video/webm');
    expect(chooseRecorderType('audio', () => false)).toBeUndefined();
  });
});

class FakeRecorder {
  static isTypeSupported = (type: string) =>
    type.startsWith('audio/webm') || type.startsWith('video/webm');
  state = 'inactive';
  mimeType: string;
  ondataavailable: ((event: { data: Blob }) => void) | null = null;
  onstop: (() => void) | null = null;
  constructor(_stream: unknown, options?: { mimeType?: string }) {
    this.mimeType = options?.mimeType ?? '';
  }
  start() {
    this.state = 'recording';
  }
  stop() {
    this.state = 'inactive';
    this.ondataavailable?.({ data: new Blob(['clip']) });
    this.onstop?.();
  }
}

describe('Recorder', () => {
  const track = { stop: vi.fn() };
  const getUserMedia = vi.fn();
  beforeEach(() => {
    track.stop.mockReset();
    getUserMedia.mockReset().mockResolvedValue({ getTracks: () => [track] });
    vi.stubGlobal('MediaRecorder', FakeRecorder);
    Object.defineProperty(navigator, 'mediaDevices', {
      value: { getUserMedia },
      configurable: true,
    });
    vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:test/clip');
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {});
  });
  afterEach(async () => {
    await unmountAll();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  const settle = () => act(() => new Promise((done) => setTimeout(done, 0)));

  it.each([
    [
      'no recorder',
      'Record audio',
      () => vi.stubGlobal('MediaRecorder', undefined),
      'This browser cannot record.',
    ],
    [
      'no microphone',
      'Record audio',
      () => getUserMedia.mockRejectedValue(new DOMException('none', 'NotFoundError')),
      'No microphone was found.',
    ],
    [
      'no camera',
      'Record video',
      () => getUserMedia.mockRejectedValue(new DOMException('none', 'NotFoundError')),
      'No camera or microphone was found.',
    ],
    [
      'a refused microphone',
      'Record audio',
      () => getUserMedia.mockRejectedValue(new DOMException('no', 'NotAllowedError')),
      'Tessalock was not allowed to use the microphone.',
    ],
    [
      'a refused camera',
      'Record video',
      () => getUserMedia.mockRejectedValue(new DOMException('no', 'NotAllowedError')),
      'Tessalock was not allowed to use the camera and microphone.',
    ],
  ])('reports %s', async (_, choice, prepare, message) => {
    prepare();
    const root = await mount(<Recorder onSave={() => {}} />);
    await act(() => button(root, choice).click());
    await settle();
    expect(root.querySelector('[role=alert]')!.textContent).toBe(message);
  });

  it('closes the devices and reports a recorder that cannot start', async () => {
    vi.spyOn(FakeRecorder.prototype, 'start').mockImplementation(() => {
      throw new DOMException('unsupported', 'NotSupportedError');
    });
    const root = await mount(<Recorder onSave={() => {}} />);
    await act(() => button(root, 'Record video').click());
    await settle();
    expect(track.stop).toHaveBeenCalled();
    expect(root.querySelector('[role=alert]')!.textContent).toBe('This browser cannot record.');
    expect(button(root, 'Record video')).toBeTruthy();
  });

  it('records, stops the tracks and saves a file with the given name', async () => {
    const onSave = vi.fn();
    const root = await mount(<Recorder onSave={onSave} />);
    await act(() => button(root, 'Record video').click());
    await settle();
    expect(getUserMedia).toHaveBeenCalledWith({ audio: true, video: true });
    expect(root.querySelector('[aria-label="Camera preview"]')).not.toBeNull();
    expect(pageText(root)).toContain('Recording 0:00');
    await act(() => button(root, 'Stop').click());
    expect(track.stop).toHaveBeenCalled();
    expect(root.querySelector('[aria-label="Recorded clip"]')!.getAttribute('src')).toBe(
      'blob:test/clip',
    );
    const input = root.querySelector<HTMLInputElement>('input')!;
    expect(input.value).toMatch(/^Video recording \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\.webm$/);
    input.value = '  Garage door  ';
    await act(() => void input.dispatchEvent(new Event('input', { bubbles: true })));
    await act(() => button(root, 'Save recording').click());
    const [[files]] = onSave.mock.calls as [[File[]]];
    expect(files).toHaveLength(1);
    expect(files[0]!.name).toBe('Garage door');
    expect(files[0]!.type).toBe('video/webm');
    expect(button(root, 'Record audio')).toBeTruthy();
  });

  it('stops the tracks when it goes away while recording', async () => {
    const root = await mount(<Recorder onSave={() => {}} />);
    await act(() => button(root, 'Record audio').click());
    await settle();
    expect(root.querySelector('[aria-label="Camera preview"]')).toBeNull();
    await unmountAll();
    expect(track.stop).toHaveBeenCalled();
  });
});
