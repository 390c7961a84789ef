import { useApp } from '../../pageKit/AppContext';
import type { OpsFolder } from '../../core/operations';
import { useState } from 'preact/hooks';
import { isImage, previewType } from './classify';
import type { Attachment } from './previews';
import { useObjectUrl } from './useObjectUrl';
import { cannotOpen, ViewerDialog } from './ViewerDialog';

/**
 * The item's pictures, one at a time. A picture is only ever shown as an image element:
 * opened as a document, an SVG from a blob address would run its scripts in this page.
 */
export function ImageViewer({
  folder,
  atts,
  index,
  onClose,
  onDownload,
  onEdit,
}: {
  folder: OpsFolder;
  atts: readonly Attachment[];
  index: number;
  onClose: () => void;
  onDownload: (att: Attachment) => void;
  onEdit?: (att: Attachment) => void;
}) {
  const { http } = useApp();
  const images = atts.filter(isImage);
  const [at, setAt] = useState(() => Math.min(Math.max(0, index), Math.max(0, images.length - 1)));
  const att = images[at];
  const loaded = useObjectUrl(http, folder, att?.fileId, att ? previewType(att) : '');
  const several = images.length >= 2;
  const step = (by: number) =>
    several && setAt((was) => (was + by + images.length) % images.length);
  return (
    <ViewerDialog
      label="Image viewer"
      onClose={onClose}
      onKey={(event) => {
        if (event.key === 'ArrowLeft') step(-1);
        if (event.key === 'ArrowRight') step(1);
      }}
    >
      <div class="viewer-bar">
        <span class="viewer-name" title={att?.name}>
          {att?.name}
        </span>
        {several && (
          <span class="viewer-position">
            {at + 1} of {images.length}
          </span>
        )}
        {att && onEdit && (
          <button type="button" class="button button-secondary" onClick={() => onEdit(att)}>
            Edit photo
          </button>
        )}
        {att && (
          <button type="button" class="button button-secondary" onClick={() => onDownload(att)}>
            Download {att.name}
          </button>
        )}
        <button type="button" class="button button-secondary" onClick={onClose}>
          Close
        </button>
      </div>
      <div class="viewer-stage">
        {several && (
          <button
            type="button"
            class="viewer-step"
            aria-label="Previous picture"
            onClick={() => step(-1)}
          >
            ‹
          </button>
        )}
        {loaded.state === 'ready' ? (
          <img class="viewer-image" src={loaded.url} alt={att?.name ?? ''} />
        ) : (
          <p
            class={loaded.state === 'failed' ? 'problem' : 'viewer-wait'}
            role={loaded.state === 'failed' ? 'alert' : 'status'}
          >
            {loaded.state === 'failed' ? cannotOpen : 'Opening…'}
          </p>
        )}
        {several && (
          <button
            type="button"
            class="viewer-step"
            aria-label="Next picture"
            onClick={() => step(1)}
          >
            ›
          </button>
        )}
      </div>
    </ViewerDialog>
  );
}
