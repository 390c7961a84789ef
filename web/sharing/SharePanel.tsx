import { useEffect, useState } from 'preact/hooks';
import { errorMessage } from '../core/errors';
import { folderSubtree } from '../core/folders';
import { listFolders } from '../core/operations';
import {
  listFolderShares,
  revokeFolderTree,
  shareFolderTree,
  type FolderShare,
  type ShareAccess,
} from '../core/sharing';
import type { LoadedBusiness } from '../organisations/loadBusiness';
import { Button } from '../ui/Button';
import { ProblemLine } from '../ui/ProblemLine';
import type { PageFolder, PageVault } from '../vault/page/seams';
import { AddPerson, type ChosenPerson } from './AddPerson';
import { GroupSharePanel } from './GroupSharePanel';
import { AccessSelect, PersonBadge } from './panelParts';
import { accessLabels } from './personBadge';
import { useRun } from './useRun';
import { VerifyWords } from './VerifyWords';
import './panels.css';

/** "This list and its <n> sublists will be shared." */
export function treeText(sublists: number): string {
  const below =
    sublists === 0 ? '' : ` and its ${sublists} ${sublists === 1 ? 'sublist' : 'sublists'}`;
  return `This list${below} will be shared.`;
}

const rekeyedOf = (failure: unknown): PageFolder[] => {
  const done = (failure as { rekeyed?: unknown } | null)?.rekeyed;
  return Array.isArray(done) ? (done as PageFolder[]) : [];
};

/** Sharing a list (and every sublist) with people, and stopping it. */
export function SharePanel({
  vault,
  folder,
  folders,
  onRekeyed,
  onClose,
}: {
  vault: PageVault;
  folder: PageFolder;
  folders: PageFolder[];
  onRekeyed(folders: PageFolder[]): void;
  onClose(): void;
}) {
  const { app, problem, busy, run } = useRun({
    onStale: async () => onRekeyed(await listFolders(app.http, vault)),
  });
  const [shares, setShares] = useState<FolderShare[] | null>(null);
  const [access, setAccess] = useState<ShareAccess>('read');
  const [asking, setAsking] = useState<string | null>(null);
  const business = app.business as LoadedBusiness | null;

  const reload = async () => {
    if (app.session) setShares(await listFolderShares(app.http, app.session, folder));
  };
  useEffect(() => {
    setShares(null);
    void run(reload);
  }, [folder.id]);

  const share = async (person: ChosenPerson) => {
    if (!app.session) return;
    await shareFolderTree(app.http, app.session, folders, folder, person, access);
    await reload();
  };

  const stop = (grantee: FolderShare) =>
    run(async () => {
      if (!app.session) return;
      try {
        onRekeyed(
          await revokeFolderTree(app.http, app.session, vault, folders, folder, grantee.granteeId),
        );
      } catch (failure) {
        // What was re-keyed before the failure keeps its new key all the same.
        const done = rekeyedOf(failure);
        if (done.length) onRekeyed(done);
        throw failure;
      } finally {
        setAsking(null);
        await reload().catch(() => {});
      }
    });

  const sublists = folderSubtree(folders, folder.id).length - 1;
  return (
    <section class="card sharing-panel" role="dialog" aria-label={`Share ${folder.name}`}>
      <div class="sharing-panel-head">
        <h2>Share “{folder.name}”</h2>
        <Button type="button" onClick={onClose}>
          Close
        </Button>
      </div>
      <ProblemLine problem={problem} />
      <p>{treeText(sublists)}</p>
      <p class="field-hint">
        The person needs their own Tessalock account (a free one is fine). Only they can open what
        you share; Tessalock cannot.
      </p>
      <AddPerson
        what="share"
        extra={<AccessSelect access={access} setAccess={setAccess} />}
        busy={busy}
        run={run}
        onPerson={share}
      />
      <h3>Shared with</h3>
      {shares && shares.length === 0 && <p>Nobody yet.</p>}
      {shares && shares.length > 0 && (
        <ul class="sharing-people">
          {shares.map((grantee) => (
            <li key={grantee.granteeId}>
              <span class="sharing-person">
                {grantee.email} ({accessLabels[grantee.access] ?? grantee.access}
                {grantee.groupId !== null ? ', through a group' : ''})
              </span>{' '}
              <PersonBadge person={grantee} />
              {grantee.keyChanged && (
                <p class="sharing-warning">
                  {errorMessage({ code: 'KEY_CHANGED' })} Removing them is still safe.
                </p>
              )}
              <div class="confirm">
                {grantee.groupId === null &&
                  (asking === grantee.granteeId ? (
                    <>
                      <Button
                        type="button"
                        variant="danger"
                        disabled={busy}
                        onClick={() => void stop(grantee)}
                      >
                        Stop sharing with {grantee.email}
                      </Button>
                      <Button type="button" onClick={() => setAsking(null)}>
                        Keep
                      </Button>
                    </>
                  ) : (
                    <Button
                      type="button"
                      disabled={busy}
                      aria-label={`Remove ${grantee.email}`}
                      onClick={() => setAsking(grantee.granteeId)}
                    >
                      Remove
                    </Button>
                  ))}
                <VerifyWords person={grantee} run={run} onDone={reload} />
              </div>
            </li>
          ))}
        </ul>
      )}
      {business?.tenant && (
        <GroupSharePanel
          vault={vault}
          folder={folder}
          run={run}
          busy={busy}
          onDone={reload}
          onRekeyed={onRekeyed}
        />
      )}
      {shares && shares.length > 0 && (
        <p class="field-hint">
          Removing someone re-locks this folder with a new key and Tessalock stops serving it to
          them, but anything they already saw may have been copied.
        </p>
      )}
    </section>
  );
}
