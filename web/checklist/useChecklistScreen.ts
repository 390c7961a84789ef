import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { ServiceClient } from '../core/api';
import {
  assign,
  assignmentKey,
  builtinEngine,
  builtinTemplateId,
  createChecklistFolders,
  deleteTemplate,
  loadChecklistIndex,
  loadChecklistProgress,
  loadResellerTemplates,
  makeChecklistEngine,
  saveChecklistProgress,
  saveTemplate,
  unassign,
  type ChecklistEngine,
  type ChecklistIndex,
  type ChecklistProgress,
  type ChecklistState,
  type ChecklistTarget,
  type ChecklistTemplate,
} from '../core/checklists';
import { listFolders, type OpsFolder, type OpsVault } from '../core/operations';
import {
  actionProblem,
  builtinKey,
  firstVault,
  offeredAssignments,
  visibleFolders,
  type ChecklistVault,
} from './checklistRules';

export type { ChecklistVault } from './checklistRules';

/** What the screen needs from the rest of the application. */
export interface ChecklistDeps {
  http: ServiceClient;
  /** The user's vaults, then the inherited ones. */
  loadVaults(): Promise<ChecklistVault[]>;
  /** Keeps the vault's lock from closing it while the user works. */
  touch(vaultId: string): Promise<void>;
  /** Brings the passwords client up to date after folders were made. */
  sync(): Promise<void>;
  /** The sentence for a failure. */
  errorText(error: unknown): string;
}

export type EditedTemplate = 'new' | ChecklistTemplate;

type Change = (state: ChecklistState) => ChecklistState;

/**
 * Saves run one after another for the whole page, not per mounted screen: a screen mounted
 * again while an earlier one still saves must not race it into a second progress list.
 */
let saveQueue: Promise<void> = Promise.resolve();

/** The state and actions of the checklist screen. */
export function useChecklistScreen(deps: ChecklistDeps) {
  const { http } = deps;
  const [vaults, setVaults] = useState<ChecklistVault[] | null>(null);
  const [vaultId, setVaultId] = useState('');
  const [index, setIndex] = useState<ChecklistIndex | null>(null);
  const [folders, setFolders] = useState<OpsFolder[]>([]);
  const [selectedKey, setSelectedKey] = useState(builtinKey);
  const [progress, setProgress] = useState<ChecklistProgress | null>(null);
  const [stored, setStored] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [saving, setSaving] = useState<number | null>(null);
  const [editing, setEditing] = useState<EditedTemplate | null>(null);
  const [useFolderId, setUseFolderId] = useState('');
  const [useTemplateId, setUseTemplateId] = useState(builtinTemplateId);

  const pending = useRef<Change[]>([]);
  const generation = useRef(0);

  const vault = vaults?.find((one) => one.id === vaultId) ?? null;
  const open = !!vault?.key;
  const editable = !!vault && open && !vault.readOnly;
  const inherited = vault?.ownerEmail !== undefined ? vault.ownerEmail : null;

  const offered = useMemo(() => offeredAssignments(index, folders), [index, folders]);
  const selected = offered.find((one) => one.key === selectedKey) ?? offered[0]!;
  const template = selected.template;
  const engine: ChecklistEngine = useMemo(
    () => (template.builtin ? builtinEngine : makeChecklistEngine(template.sections)),
    [template],
  );
  const target: ChecklistTarget = {
    folderId: selected.folderId,
    templateId: selected.templateId,
    parse: engine.parseState,
  };
  const targetKey = `${vaultId}|${selected.key}`;

  const latest = useRef({ vault, target, targetKey });
  latest.current = { vault, target, targetKey };

  useEffect(() => {
    let live = true;
    deps.loadVaults().then(
      (list) => {
        if (!live) return;
        setVaults(list);
        // A refreshed session keeps the vault in view when it is still there and open.
        setVaultId((shown) =>
          list.some((one) => one.id === shown && one.key)
            ? shown
            : (firstVault(list)?.id ?? list[0]?.id ?? ''),
        );
      },
      (error) => live && setProblem(deps.errorText(error)),
    );
    return () => {
      live = false;
    };
  }, [deps.loadVaults]);

  const loadIndex = async (from: OpsVault): Promise<void> => {
    const [found, listed, reseller] = await Promise.all([
      loadChecklistIndex(http, from),
      listFolders(http, from),
      loadResellerTemplates(http),
    ]);
    if (latest.current.vault?.id !== from.id) return;
    setFolders(visibleFolders(listed));
    setIndex({ ...found, templates: [...found.templates, ...reseller] });
  };

  useEffect(() => {
    setProblem(null);
    setNotice(null);
    setIndex(null);
    setFolders([]);
    setEditing(null);
    setSelectedKey(builtinKey);
    setUseFolderId('');
    setUseTemplateId(builtinTemplateId);
    if (!vault?.key) return;
    loadIndex(vault).catch((error) => setProblem(deps.errorText(error)));
  }, [vaultId, open]);

  const loadProgress = (): void => {
    const { vault: from, target: to, targetKey: key } = latest.current;
    if (!from?.key) return;
    const run = ++generation.current;
    loadChecklistProgress(http, from, to).then(
      (loaded) => {
        if (run !== generation.current || latest.current.targetKey !== key) return;
        setProgress(loaded);
        setStored(!!loaded.item);
      },
      (error) => run === generation.current && setProblem(deps.errorText(error)),
    );
  };

  useEffect(() => {
    setProgress(null);
    if (!index || !vault?.key) return;
    loadProgress();
  }, [index, targetKey]);

  /** Shows a change at once and saves it after the saves before it. */
  const change = (operation: Change): void => {
    const { vault: into, target: to, targetKey: key } = latest.current;
    if (!into || into.readOnly || !into.key) return;
    setProblem(null);
    try {
      setProgress((shown) => shown && { ...shown, state: operation(shown.state) });
    } catch (error) {
      setProblem(deps.errorText(error));
      return;
    }
    pending.current.push(operation);
    setSaving((count) => (count ?? 0) + 1);
    saveQueue = saveQueue.then(async () => {
      await deps.touch(into.id).catch(() => {});
      try {
        const state = await saveChecklistProgress(http, into, operation, { target: to });
        pending.current.shift();
        if (latest.current.targetKey === key) {
          // Changes made while this one was saving stay on screen over what was stored.
          const shown = pending.current.reduce((value, next) => next(value), state);
          setProgress((old) => old && { ...old, state: shown });
          setStored(true);
        }
      } catch (error) {
        pending.current.shift();
        setProblem(deps.errorText(error));
        loadProgress();
      } finally {
        setSaving((count) => (count ?? 1) - 1);
      }
    });
  };

  const act = async (work: (into: OpsVault) => Promise<string | null>): Promise<void> => {
    const into = latest.current.vault;
    if (!into?.key) return;
    setBusy(true);
    setProblem(null);
    setNotice(null);
    try {
      const done = await work(into);
      await loadIndex(into);
      setNotice(done);
    } catch (error) {
      setProblem(actionProblem(error, deps.errorText));
    } finally {
      setBusy(false);
    }
  };

  const useHere = () =>
    act(async (into) => {
      const chosen = { folderId: useFolderId || null, templateId: useTemplateId };
      await assign(http, into, chosen);
      setSelectedKey(assignmentKey(chosen));
      return 'Added. Pick it in the Checklist box above.';
    });

  const stopUsing = () =>
    act(async (into) => {
      await unassign(http, into, { folderId: selected.folderId, templateId: selected.templateId });
      setSelectedKey(builtinKey);
      return 'Taken off. What was ticked is kept if you add it again.';
    });

  const saveEdited = (saved: Pick<ChecklistTemplate, 'id' | 'name' | 'sections'>) =>
    act(async (into) => {
      await saveTemplate(http, into, saved);
      setEditing(null);
      return 'Saved.';
    });

  const remove = (templateId: string) =>
    act(async (into) => {
      await deleteTemplate(http, into, templateId);
      return 'Deleted.';
    });

  const createFolders = async (): Promise<void> => {
    const into = latest.current.vault;
    if (!into?.key || into.readOnly) return;
    setBusy(true);
    setProblem(null);
    try {
      const { created } = await createChecklistFolders(http, into);
      setNotice(
        created > 0
          ? `Made ${created} lists, one for each section. They are on the Vault page; rename or delete them as you like.`
          : 'All 15 lists are already there.',
      );
      await deps.sync().catch(() => {});
    } catch (error) {
      setProblem(deps.errorText(error));
    } finally {
      setBusy(false);
    }
  };

  return {
    http,
    vaults,
    vault,
    vaultId,
    selectVault: (id: string) => setVaultId(id),
    open,
    editable,
    inherited,
    index,
    folders,
    offered,
    selected,
    selectAssignment: setSelectedKey,
    template,
    engine,
    progress,
    stored,
    problem,
    notice,
    busy,
    saving,
    editing,
    setEditing,
    useFolderId,
    setUseFolderId,
    useTemplateId,
    setUseTemplateId,
    change,
    useHere,
    stopUsing,
    saveEdited,
    remove,
    createFolders,
  };
}

export type ChecklistController = ReturnType<typeof useChecklistScreen>;
