import { useRef, useState } from 'preact/hooks';
import { useApp } from '../../pageKit/AppContext';
import type { OpsFolder } from '../../core/operations';
import { formatSize, mediaKind, mediaType } from './classify';
import type { Attachment } from './previews';
import { useObjectUrl } from './useObjectUrl';
import { cannotOpen, ViewerDialog } from './ViewerDialog';

/** The media element's ready state before anything of the file could be read. */
const haveNothing = 0;

/** Plays a video or a sound file from its decrypted bytes. */
export function MediaPlayer({
  folder,
  att,
  onClose,
  onDownload,
}: {
  folder: OpsFolder;
  att: Attachment;
  onClose: () => void;
  onDownload: (att: Attachment) => void;
}) {
  const { http } = useApp();
  const loaded = useObjectUrl(http, folder, att.fileId, mediaType(att));
  const [broken, setBroken] = useState(false);
  const startedUrl = useRef<string>();
  const video = mediaKind(att) === 'video';
  // Autoplay waits for the engine to report enough data buffered, which the web
  // view never does for an object URL: the player starts itself once, as soon as
  // it can play. Later pauses are the user's.
  const start = (event: Event) => {
    const media = event.currentTarget as HTMLMediaElement;
    if (loaded.state !== 'ready' || startedUrl.current === loaded.url) return;
    startedUrl.current = loaded.url;
    if (media.paused) media.play().catch(() => undefined);
  };
  // A file the engine cannot make sense of sometimes ends in a stall rather than an
  // error: with all of the bytes at hand, a stall before anything could be read is one.
  const stalled = (event: Event) => {
    if ((event.currentTarget as HTMLMediaElement).readyState === haveNothing) setBroken(true);
  };
  const failed = loaded.state === 'failed' || broken;
  return (
    <ViewerDialog label={video ? 'Video player' : 'Audio player'} onClose={onClose}>
      <div class="viewer-bar">
        <span class="viewer-name" title={att.name}>
          {att.name}
        </span>
        <span class="viewer-position">{formatSize(att.size)}</span>
        <button type="button" class="button button-secondary" onClick={() => onDownload(att)}>
          Download {att.name}
        </button>
        <button type="button" class="button button-secondary" onClick={onClose}>
          Close
        </button>
      </div>
      <div class="viewer-stage">
        {failed ? (
          <p class="problem" role="alert">
            {cannotOpen}
          </p>
        ) : loaded.state === 'ready' ? (
          video ? (
            <video
              class="viewer-media"
              src={loaded.url}
              controls
              autoplay
              playsInline
              onCanPlay={start}
              onStalled={stalled}
              onError={() => setBroken(true)}
            />
          ) : (
            <audio
              class="viewer-media"
              src={loaded.url}
              controls
              autoplay
              onCanPlay={start}
              onStalled={stalled}
              onError={() => setBroken(true)}
            />
          )
        ) : (
          <p class="viewer-wait" role="status">
            Opening…
          </p>
        )}
      </div>
    </ViewerDialog>
  );
}
