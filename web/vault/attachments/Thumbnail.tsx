import { useRef, useState } from 'preact/hooks';
import './attachments.css';
import type { OpsFolder } from '../../core/operations';
import { useApp } from '../../pageKit/AppContext';
import { fileKind } from './classify';
import { FileIcon } from './FileIcon';
import { usePreviewUrl, useVisible, type Attachment } from './previews';

/** A square preview of a picture, or the file's kind icon until (or unless) one shows. */
export function Thumbnail({
  folder,
  att,
  size = 40,
}: {
  folder: OpsFolder | null | undefined;
  att: Attachment;
  size?: number;
}) {
  const { http } = useApp();
  const box = useRef<HTMLSpanElement>(null);
  const visible = useVisible(box);
  const url = usePreviewUrl(http, folder, att, visible);
  const [broken, setBroken] = useState<string>();
  const shown = url && broken !== url;
  return (
    <span class="thumbnail" ref={box} style={{ width: `${size}px`, height: `${size}px` }}>
      {shown ? (
        <img src={url} alt="" width={size} height={size} onError={() => setBroken(url)} />
      ) : (
        <FileIcon kind={fileKind(att.name, att.type).kind} size={Math.round(size * 0.7)} />
      )}
    </span>
  );
}
