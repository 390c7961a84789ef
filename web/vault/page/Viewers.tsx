import { useState } from 'preact/hooks';
import type { SavedItem } from '../../core/operations';
import { useApp } from '../../pageKit/AppContext';
import { isImage, isPlayable } from '../attachments/classify';
import { ImageViewer } from '../attachments/ImageViewer';
import { MediaPlayer } from '../attachments/MediaPlayer';
import type { EditedPhoto } from '../attachments/PhotoEditor';
import { PhotoEditorDialog } from '../attachments/PhotoEditorDialog';
import type { Attachment } from '../attachments/previews';
import { saveEditedPhoto } from './attachFiles';
import type { PageFolder } from './seams';

interface Shown {
  itemId: string;
  images: Attachment[];
  index: number;
}

/** Which viewer is open: the image viewer (with the photo editor over it) or the media player. */
export function useViewers() {
  const [images, setImages] = useState<Shown | null>(null);
  const [editing, setEditing] = useState<Attachment | null>(null);
  const [playing, setPlaying] = useState<Attachment | null>(null);
  /** A playable file goes to the media player, anything else to the item's pictures. */
  const view = (item: SavedItem, att: Attachment) => {
    if (isPlayable(att)) {
      setPlaying(att);
      return;
    }
    const pictures = (item.value.attachments as Attachment[]).filter(isImage);
    const index = Math.max(
      0,
      pictures.findIndex((one) => one.fileId === att.fileId),
    );
    setImages({ itemId: item.id, images: pictures, index });
  };
  const close = () => {
    setImages(null);
    setEditing(null);
    setPlaying(null);
  };
  return { images, editing, playing, view, close, setEditing, setPlaying };
}

export type ViewerState = ReturnType<typeof useViewers>;

export interface ViewersProps {
  state: ViewerState;
  folder: PageFolder | null;
  items: readonly SavedItem[];
  /** Whether the item's pictures may be edited. */
  writable: boolean;
  run: <T>(action: () => Promise<T>) => Promise<T | undefined>;
  onDownload: (att: Attachment) => void;
  /** The item after the edited picture was attached (and the original removed). */
  onSaved: (item: SavedItem) => void;
}

/** The open viewer over the page. */
export function Viewers({
  state,
  folder,
  items,
  writable,
  run,
  onDownload,
  onSaved,
}: ViewersProps) {
  const { http } = useApp();
  if (!folder) return null;
  if (state.playing)
    return (
      <MediaPlayer
        folder={folder}
        att={state.playing}
        onClose={() => state.setPlaying(null)}
        onDownload={onDownload}
      />
    );
  const shown = state.images;
  if (!shown) return null;
  const item = items.find((one) => one.id === shown.itemId);
  if (state.editing && item) {
    const original = state.editing;
    const save = (photo: EditedPhoto, replace: boolean) =>
      void run(async () => {
        const saved = await saveEditedPhoto(http, folder, item, photo, original.fileId, replace);
        onSaved(saved);
        state.close();
      });
    return (
      <PhotoEditorDialog
        folder={folder}
        att={original}
        canReplace
        onSave={save}
        onClose={() => state.setEditing(null)}
      />
    );
  }
  return (
    <ImageViewer
      folder={folder}
      atts={shown.images}
      index={shown.index}
      onClose={state.close}
      onDownload={onDownload}
      {...(writable && item ? { onEdit: (att: Attachment) => state.setEditing(att) } : {})}
    />
  );
}
