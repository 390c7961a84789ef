/** Names, formats and times of recorded notes. */

export type RecordKind = 'audio' | 'video';

export const recorderTypes: Readonly<Record<RecordKind, readonly string[]>> = {
  video: ['video/webm;codecs=vp9,opus', 'video/webm;codecs=vp8,opus', 'video/webm', 'video/mp4'],
  audio: ['audio/webm;codecs=opus', 'audio/webm', 'audio/ogg;codecs=opus', 'audio/mp4'],
};

/** The first format this recorder supports, or none to let it choose. */
export function chooseRecorderType(
  kind: RecordKind,
  supported: (type: string) => boolean,
): string | undefined {
  return recorderTypes[kind].find((type) => {
    try {
      return supported(type);
    } catch {
      return false;
    }
  });
}

const two = (n: number) => String(n).padStart(2, '0');

export function recordingName(kind: RecordKind, type: string, now: Date = new Date()): string {
  const date = `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
  const time = `${two(now.getHours())}.${two(now.getMinutes())}.${two(now.getSeconds())}`;
  const ext = type.includes('mp4') ? 'mp4' : type.includes('ogg') ? 'ogg' : 'webm';
  return `${kind === 'video' ? 'Video' : 'Audio'} recording ${date} ${time}.${ext}`;
}

export function formatDuration(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  const h = Math.floor(whole / 3600);
  const m = Math.floor((whole % 3600) / 60);
  const s = whole % 60;
  return h > 0 ? `${h}:${two(m)}:${two(s)}` : `${m}:${two(s)}`;
}

/** What a refused capture request tells the user. */
export function captureProblem(kind: RecordKind, error: unknown): string {
  const name = (error as { name?: string } | null)?.name;
  if (
    name === 'NotFoundError' ||
    name === 'DevicesNotFoundError' ||
    name === 'OverconstrainedError'
  )
    return kind === 'audio' ? 'No microphone was found.' : 'No camera or microphone was found.';
  return kind === 'audio'
    ? 'Tessalock was not allowed to use the microphone.'
    : 'Tessalock was not allowed to use the camera and microphone.';
}
