import { useEffect, useRef, useState } from 'preact/hooks';
import { foundHeading } from './codesView';
import {
  openCamera,
  pictureText,
  releaseCamera,
  watchFrames,
  loadPicture as realLoadPicture,
  type Pixels,
} from './qrReader';
import { maxNameLength, type AuthenticatorModel } from './useAuthenticator';

const pasteLabel =
  'Or paste a setup key, an otpauth:// link, or the link from Google Authenticator’s “Export accounts”';

/** Scanning, choosing a picture or pasting; then the accounts found and "Add". */
export function AddPanel({
  model,
  loadPicture = realLoadPicture,
}: {
  model: AuthenticatorModel;
  loadPicture?: ((file: Blob) => Promise<Pixels>) | undefined;
}) {
  const [text, setText] = useState('');
  const chooser = useRef<HTMLInputElement>(null);
  const [ids] = useState(() => {
    const tag = Math.random().toString(36).slice(2);
    return { paste: `codes-paste-${tag}`, target: `codes-to-${tag}` };
  });
  return (
    <section class="codes-add" aria-label="Add accounts">
      <Camera model={model} />
      <button type="button" class="button" onClick={() => chooser.current?.click()}>
        Choose a picture of the QR code
      </button>
      <input
        ref={chooser}
        class="sr-only"
        type="file"
        accept="image/*"
        tabIndex={-1}
        aria-hidden="true"
        onChange={async (event) => {
          const input = event.currentTarget;
          const file = input.files?.[0];
          input.value = '';
          if (!file) return;
          try {
            await model.readText(await pictureText(file, loadPicture));
          } catch (failure) {
            await model.fail(failure);
          }
        }}
      />
      <form
        class="codes-paste"
        onSubmit={(event) => {
          event.preventDefault();
          void model.readText(text);
        }}
      >
        <div class="field">
          <label for={ids.paste}>{pasteLabel}</label>
          <textarea
            id={ids.paste}
            rows={2}
            value={text}
            onInput={(event) => setText(event.currentTarget.value)}
          />
        </div>
        <button type="submit" class="button" disabled={!text.trim()}>
          Read
        </button>
      </form>
      {model.readNote && <p class="codes-read-note">{model.readNote}</p>}
      {model.found && <FoundList model={model} targetId={ids.target} />}
    </section>
  );
}

function FoundList({ model, targetId }: { model: AuthenticatorModel; targetId: string }) {
  const found = model.found!;
  const writable = model.data?.writable ?? [];
  return (
    <form
      class="codes-found"
      onSubmit={(event) => {
        event.preventDefault();
        void model.addFound();
      }}
    >
      <p>{foundHeading(found.fresh.length, found.dupes, found.skipped)}</p>
      <ol class="codes-found-list">
        {found.fresh.map((candidate, index) => {
          const id = `${targetId}-name-${index}`;
          const who = candidate.issuer || candidate.account || `account ${index + 1}`;
          return (
            <li key={candidate.uri} class="field">
              <label for={id}>Name for {who}</label>
              <input
                id={id}
                maxLength={maxNameLength}
                placeholder="For example Google or Work email"
                value={found.names[index] ?? ''}
                onInput={(event) => model.setName(index, event.currentTarget.value)}
              />
            </li>
          );
        })}
      </ol>
      <div class="field">
        <label for={targetId}>Put them in the folder</label>
        <select
          id={targetId}
          value={model.target ?? ''}
          onChange={(event) => model.chooseTarget(event.currentTarget.value || null)}
        >
          {writable.map((one) => (
            <option key={one.folder.id} value={one.folder.id}>
              {one.label}
            </option>
          ))}
        </select>
      </div>
      <button type="submit" class="button button-primary" disabled={model.runner.busy}>
        Add {found.fresh.length}
      </button>
    </form>
  );
}

/** The camera view; the camera is let go when scanning stops or the panel goes away. */
function Camera({ model }: { model: AuthenticatorModel }) {
  const [stream, setStream] = useState<MediaStream | null>(null);
  const video = useRef<HTMLVideoElement>(null);
  const live = useRef<MediaStream | null>(null);
  const watching = useRef<(() => void) | null>(null);

  // The frames stop being read and the view lets go of the stream before its
  // tracks end, so nothing draws from a camera that is closing.
  const release = () => {
    watching.current?.();
    watching.current = null;
    const element = video.current;
    if (element) {
      element.pause();
      element.srcObject = null;
    }
    releaseCamera(live.current);
    live.current = null;
  };
  const stop = () => {
    release();
    setStream(null);
  };
  useEffect(() => release, []);

  useEffect(() => {
    const element = video.current;
    if (!stream || !element) return;
    element.srcObject = stream;
    void element.play().catch(() => undefined);
    watching.current = watchFrames(element, (text) => {
      stop();
      void model.readText(text);
    });
    return () => {
      watching.current?.();
      watching.current = null;
    };
  }, [stream]);

  if (!stream) {
    return (
      <button
        type="button"
        class="button button-primary"
        onClick={async () => {
          try {
            const opened = await openCamera();
            live.current = opened;
            setStream(opened);
          } catch (failure) {
            await model.fail(failure);
          }
        }}
      >
        Scan with camera
      </button>
    );
  }
  return (
    <div class="codes-camera">
      <video ref={video} class="codes-video" muted playsInline aria-label="Camera" />
      <p>Hold the QR code in front of the camera.</p>
      <button type="button" class="button" onClick={stop}>
        Stop camera
      </button>
    </div>
  );
}
