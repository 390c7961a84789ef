import { useEffect, useRef, useState } from 'preact/hooks';
import './attachments.css';
import {
  captureProblem,
  chooseRecorderType,
  formatDuration,
  recordingName,
  type RecordKind,
} from './recording';

type Phase =
  | { phase: 'idle' }
  | { phase: 'recording'; kind: RecordKind; stream: MediaStream; started: number }
  | { phase: 'review'; kind: RecordKind; blob: Blob; type: string; url: string };

const canRecord = () =>
  typeof navigator !== 'undefined' &&
  typeof navigator.mediaDevices?.getUserMedia === 'function' &&
  typeof MediaRecorder !== 'undefined';

/** Voice and video notes: record, review, name and save. */
export function Recorder({
  onSave,
  busy = false,
}: {
  onSave: (files: File[]) => void;
  busy?: boolean;
}) {
  const [state, setState] = useState<Phase>({ phase: 'idle' });
  const [problem, setProblem] = useState('');
  const [elapsed, setElapsed] = useState(0);
  const [name, setName] = useState('');
  const recorder = useRef<MediaRecorder | null>(null);
  const stream = useRef<MediaStream | null>(null);
  const preview = useRef<HTMLVideoElement>(null);

  const stopTracks = () => {
    stream.current?.getTracks().forEach((track) => track.stop());
    stream.current = null;
  };

  useEffect(
    () => () => {
      if (recorder.current?.state === 'recording') recorder.current.stop();
      stopTracks();
    },
    [],
  );

  useEffect(() => {
    if (state.phase !== 'recording') return;
    if (preview.current) preview.current.srcObject = state.stream;
    const timer = setInterval(() => setElapsed((Date.now() - state.started) / 1000), 250);
    return () => clearInterval(timer);
  }, [state]);

  useEffect(() => {
    if (state.phase !== 'review') return;
    return () => URL.revokeObjectURL(state.url);
  }, [state]);

  const start = async (kind: RecordKind) => {
    setProblem('');
    if (!canRecord()) return setProblem('This browser cannot record.');
    let media: MediaStream;
    try {
      media = await navigator.mediaDevices.getUserMedia({ audio: true, video: kind === 'video' });
    } catch (error) {
      return setProblem(captureProblem(kind, error));
    }
    stream.current = media;
    const chosen = chooseRecorderType(kind, (type) => MediaRecorder.isTypeSupported(type));
    const made = new MediaRecorder(media, chosen ? { mimeType: chosen } : undefined);
    const parts: Blob[] = [];
    made.ondataavailable = (event) => {
      if (event.data.size) parts.push(event.data);
    };
    made.onstop = () => {
      stopTracks();
      const type = made.mimeType || chosen || `${kind}/webm`;
      const blob = new Blob(parts, { type });
      setName(recordingName(kind, type));
      setState({ phase: 'review', kind, blob, type, url: URL.createObjectURL(blob) });
    };
    try {
      made.start(1000);
    } catch {
      // A web view may offer capture but no encoder: close the devices again.
      stopTracks();
      return setProblem('This browser cannot record.');
    }
    recorder.current = made;
    setElapsed(0);
    setState({ phase: 'recording', kind, stream: media, started: Date.now() });
  };

  if (state.phase === 'recording')
    return (
      <div class="recorder">
        {state.kind === 'video' && (
          <video
            class="recorder-preview"
            ref={preview}
            muted
            autoplay
            playsInline
            aria-label="Camera preview"
          />
        )}
        <span class="recorder-time" role="timer" aria-label="Recording time">
          Recording {formatDuration(elapsed)}
        </span>
        <button type="button" class="button button-danger" onClick={() => recorder.current?.stop()}>
          Stop
        </button>
      </div>
    );

  if (state.phase === 'review') {
    const Player = state.kind === 'video' ? 'video' : 'audio';
    return (
      <div class="recorder">
        <Player class="recorder-preview" src={state.url} controls aria-label="Recorded clip" />
        <label class="recorder-name">
          File name{' '}
          <input
            type="text"
            value={name}
            onInput={(event) => setName((event.target as HTMLInputElement).value)}
          />
        </label>
        <div class="button-row">
          <button
            type="button"
            class="button button-primary"
            disabled={busy}
            onClick={() => {
              const fileName = name.trim() || recordingName(state.kind, state.type);
              const file = new File([state.blob], fileName, { type: state.type.split(';')[0] });
              setState({ phase: 'idle' });
              onSave([file]);
            }}
          >
            Save recording
          </button>
          <button
            type="button"
            class="button button-secondary"
            onClick={() => setState({ phase: 'idle' })}
          >
            Discard
          </button>
        </div>
      </div>
    );
  }

  return (
    <div class="recorder">
      <div class="button-row">
        <button
          type="button"
          class="button button-secondary"
          disabled={busy}
          onClick={() => void start('audio')}
        >
          Record audio
        </button>
        <button
          type="button"
          class="button button-secondary"
          disabled={busy}
          onClick={() => void start('video')}
        >
          Record video
        </button>
      </div>
      {problem && (
        <p class="problem" role="alert">
          {problem}
        </p>
      )}
    </div>
  );
}
