import { useEffect, useState } from 'preact/hooks';
import type { CookieClient } from '../../core/api';
import type { OpsFolder } from '../../core/operations';
import { objectUrlOf } from './previews';

export type Loaded = { state: 'loading' } | { state: 'ready'; url: string } | { state: 'failed' };

/** The whole file as an object URL of the given type, revoked when the file changes or the viewer closes. */
export function useObjectUrl(
  http: CookieClient,
  folder: OpsFolder,
  fileId: string | undefined,
  type: string,
): Loaded {
  const [loaded, setLoaded] = useState<Loaded>({ state: 'loading' });
  useEffect(() => {
    setLoaded({ state: 'loading' });
    if (!fileId) return;
    let live = true;
    let made: string | undefined;
    objectUrlOf(http, folder, fileId, type).then(
      (url) => {
        if (!live) return URL.revokeObjectURL(url);
        made = url;
        setLoaded({ state: 'ready', url });
      },
      () => live && setLoaded({ state: 'failed' }),
    );
    return () => {
      live = false;
      if (made) URL.revokeObjectURL(made);
    };
  }, [http, folder.id, fileId, type]);
  return loaded;
}
