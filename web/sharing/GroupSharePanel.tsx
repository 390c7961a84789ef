import { useEffect, useId, useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import { listGroups, removeGroupGrant, shareWithGroup, type Group } from '../core/organisations';
import { revokeFolderShare, type ShareAccess } from '../core/sharing';
import type { LoadedBusiness } from '../organisations/loadBusiness';
import { Button } from '../ui/Button';
import type { PageFolder, PageVault } from '../vault/page/seams';
import { AccessSelect } from './panelParts';

/** "Share with a group": only when the organisation has groups. */
export function GroupSharePanel({
  vault,
  folder,
  run,
  busy,
  onDone,
  onRekeyed,
}: {
  vault: PageVault;
  folder: PageFolder;
  run<T>(action: () => Promise<T>): Promise<T | undefined>;
  busy: boolean;
  onDone(): unknown;
  onRekeyed(folders: PageFolder[]): void;
}) {
  const app = useApp();
  const id = useId();
  const [groups, setGroups] = useState<Group[]>([]);
  const [group, setGroup] = useState('');
  const [access, setAccess] = useState<ShareAccess>('read');

  useEffect(() => {
    let live = true;
    listGroups(app.http)
      .then((found) => {
        if (!live) return;
        setGroups(found);
        setGroup(found[0]?.id ?? '');
      })
      // Without the groups there is nothing to offer here.
      .catch(() => {});
    return () => {
      live = false;
    };
  }, [folder.id]);

  if (groups.length === 0) return null;
  const share = () =>
    run(async () => {
      const session = app.session;
      if (!session) return;
      const business = app.business as LoadedBusiness | null;
      await shareWithGroup(app.http, session, business ?? { tenant: null }, folder, group, access);
      await onDone();
    });
  const stop = () =>
    run(async () => {
      const session = app.session;
      if (!session) return;
      await removeGroupGrant(app.http, folder.id, group);
      // Whoever is left gets the folder again under a new key.
      onRekeyed([await revokeFolderShare(app.http, session, vault, folder, '')]);
      await onDone();
    });
  return (
    <section class="group-share" aria-labelledby={`${id}-heading`}>
      <h3 id={`${id}-heading`}>Share with a group</h3>
      <div class="field">
        <label for={id}>Group</label>
        <select id={id} value={group} onChange={(event) => setGroup(event.currentTarget.value)}>
          {groups.map((one) => (
            <option key={one.id} value={one.id}>
              {one.name}
            </option>
          ))}
        </select>
      </div>
      <AccessSelect access={access} setAccess={setAccess} />
      <div class="form-actions">
        <Button type="button" disabled={busy || !group} onClick={() => void share()}>
          Share with group
        </Button>
        <Button
          type="button"
          variant="danger"
          disabled={busy || !group}
          onClick={() => void stop()}
        >
          Stop sharing with this group
        </Button>
      </div>
    </section>
  );
}
