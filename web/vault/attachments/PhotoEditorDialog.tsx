import { useEffect, useState } from 'preact/hooks';
import { useApp } from '../../pageKit/AppContext';
import { downloadFile, type OpsFolder } from '../../core/operations';
import { previewType } from './classify';
import { PhotoEditor, type EditedPhoto } from './PhotoEditor';
import type { Attachment } from './previews';
import { ViewerDialog } from './ViewerDialog';

/** Downloads an attached picture, then opens it in the photo editor. */
export function PhotoEditorDialog({
  folder,
  att,
  canReplace,
  onSave,
  onClose,
}: {
  folder: OpsFolder;
  att: Attachment;
  canReplace: boolean;
  onSave: (photo: EditedPhoto, replace: boolean) => void | Promise<void>;
  onClose: () => void;
}) {
  const { http } = useApp();
  const [bytes, setBytes] = useState<Uint8Array | null>(null);
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    let live = true;
    setBytes(null);
    setFailed(false);
    downloadFile(http, folder, att.fileId).then(
      (plain) => live && setBytes(plain),
      () => live && setFailed(true),
    );
    return () => {
      live = false;
    };
  }, [http, folder.id, att.fileId]);
  if (bytes)
    return (
      <PhotoEditor
        bytes={bytes}
        name={att.name}
        type={previewType(att)}
        canReplace={canReplace}
        onSave={onSave}
        onClose={onClose}
      />
    );
  return (
    <ViewerDialog label="Photo editor" onClose={onClose}>
      <p class={failed ? 'problem' : 'viewer-wait'} role={failed ? 'alert' : 'status'}>
        {failed ? 'This picture could not be opened.' : 'Opening…'}
      </p>
      <div class="viewer-bar">
        <button type="button" class="button button-secondary" onClick={onClose}>
          Cancel
        </button>
      </div>
    </ViewerDialog>
  );
}
