import { useEffect, useState, type MutableRef } from 'preact/hooks';
import type { CookieClient } from '../../core/api';
import { downloadFile, type OpsFolder } from '../../core/operations';
import { isImage, maxPreviewBytes, previewType, type AttachmentLike } from './classify';

/** An attached file as items and documents keep it. */
export interface Attachment extends AttachmentLike {
  fileId: string;
  type: string;
  size: number;
}

/**
 * Downloads a file and hands out one object URL for it. The decrypted bytes go into a
 * single Blob and nothing else keeps a reference to them.
 */
export async function objectUrlOf(
  http: CookieClient,
  folder: OpsFolder,
  fileId: string,
  type: string,
): Promise<string> {
  // No name holds the bytes: once the Blob has them, they can go.
  const blob = new Blob([(await downloadFile(http, folder, fileId)) as BlobPart], { type });
  return URL.createObjectURL(blob);
}

/** True once the element has been on screen; at once where nothing can tell. */
export function useVisible(ref: MutableRef<Element | null>): boolean {
  const [visible, setVisible] = useState(() => typeof IntersectionObserver === 'undefined');
  useEffect(() => {
    if (visible || !ref.current) return;
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((entry) => entry.isIntersecting)) {
        setVisible(true);
        observer.disconnect();
      }
    });
    observer.observe(ref.current);
    return () => observer.disconnect();
  }, [visible, ref]);
  return visible;
}

/**
 * An object URL of a picture small enough to preview, revoked when the folder, the file
 * or the visibility changes and when the caller goes away; none while loading or failed.
 */
export function usePreviewUrl(
  http: CookieClient,
  folder: OpsFolder | null | undefined,
  att: Attachment | null | undefined,
  visible: boolean,
  max = maxPreviewBytes,
): string | undefined {
  const [url, setUrl] = useState<string>();
  const wanted = !!folder && !!att && visible && isImage(att) && att.size <= max;
  useEffect(() => {
    setUrl(undefined);
    if (!wanted) return;
    let made: string | undefined;
    let live = true;
    objectUrlOf(http, folder, att.fileId, previewType(att))
      .then((address) => {
        if (live) setUrl((made = address));
        else URL.revokeObjectURL(address);
      })
      .catch(() => undefined);
    return () => {
      live = false;
      if (made) URL.revokeObjectURL(made);
    };
    // The download depends on which file of which folder, not on the objects' identity.
  }, [folder?.id, att?.fileId, wanted, http]);
  return url;
}
