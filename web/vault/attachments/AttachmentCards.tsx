import { useState } from 'preact/hooks';
import type { OpsFolder } from '../../core/operations';
import { IconButton } from '../../ui/Icon';
import { formatSize, isImage, isPlayable } from './classify';
import type { Attachment } from './previews';
import { Thumbnail } from './Thumbnail';

type Handler = (att: Attachment) => void;

/**
 * The first choice for a file: view a picture, play media, download anything else
 * (and everything where there is no viewer).
 */
function openAction(att: Attachment, onView: Handler | undefined, onDownload: Handler) {
  if (onView && isImage(att)) return { label: `View ${att.name}`, run: () => onView(att) };
  if (onView && isPlayable(att)) return { label: `Play ${att.name}`, run: () => onView(att) };
  return { label: `Download ${att.name}`, run: () => onDownload(att) };
}

/** The files of an item in the item view. */
export function AttachmentCards({
  folder,
  atts,
  readOnly,
  onView,
  onDownload,
  onRemove,
}: {
  /** Without a folder the cards show each file's kind instead of a preview. */
  folder: OpsFolder | null | undefined;
  atts: readonly Attachment[];
  readOnly: boolean;
  onView?: Handler | undefined;
  onDownload: Handler;
  onRemove?: Handler | undefined;
}) {
  const [asking, setAsking] = useState<string | null>(null);
  return (
    <ul class="attachment-cards">
      {atts.map((att) => {
        const open = openAction(att, onView, onDownload);
        const viewable = !!onView && (isImage(att) || isPlayable(att));
        return (
          <li key={att.fileId} class="attachment-card">
            <button
              type="button"
              class="attachment-thumb"
              aria-label={open.label}
              onClick={open.run}
            >
              <Thumbnail folder={folder} att={att} size={72} />
            </button>
            <span class="attachment-name" title={att.name}>
              {att.name}
            </span>
            <span class="attachment-size">{formatSize(att.size)}</span>
            <span class="attachment-actions">
              {viewable && (
                <IconButton
                  icon={isImage(att) ? 'eye' : 'external'}
                  label={open.label}
                  onClick={open.run}
                />
              )}
              <IconButton
                icon="download"
                label={`Download ${att.name}`}
                onClick={() => onDownload(att)}
              />
              {!readOnly && onRemove && (
                <IconButton
                  icon="trash"
                  label={`Remove ${att.name}`}
                  onClick={() => setAsking(att.fileId)}
                />
              )}
            </span>
            {asking === att.fileId && (
              <span class="attachment-confirm" role="group" aria-label="Remove for good?">
                <span>Remove for good?</span>
                <button
                  type="button"
                  class="button button-danger"
                  onClick={() => {
                    setAsking(null);
                    onRemove?.(att);
                  }}
                >
                  Yes, remove {att.name}
                </button>
                <button
                  type="button"
                  class="button button-secondary"
                  onClick={() => setAsking(null)}
                >
                  Keep it
                </button>
              </span>
            )}
          </li>
        );
      })}
    </ul>
  );
}

/** The files of an item shown under it in a list. */
export function AttachmentTray({
  folder,
  atts,
  onView,
  onDownload,
}: {
  folder: OpsFolder;
  atts: readonly Attachment[];
  onView: Handler;
  onDownload: Handler;
}) {
  return (
    <div class="attachment-tray" role="group" aria-label="Files">
      {atts.map((att) => {
        const open = openAction(att, onView, onDownload);
        return (
          <button
            key={att.fileId}
            type="button"
            class="attachment-chip"
            aria-label={open.label}
            title={att.name}
            onClick={open.run}
          >
            <Thumbnail folder={folder} att={att} size={44} />
            <span class="attachment-name">{att.name}</span>
          </button>
        );
      })}
    </div>
  );
}
