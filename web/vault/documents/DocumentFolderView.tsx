import type { JSX } from 'preact';
import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { folderPath } from '../../core/folders';
import type { FileVersion } from '../../core/items';
import { keepOf, type SavedItem } from '../../core/operations';
import { Button } from '../../ui/Button';
import { Icon } from '../../ui/Icon';
import { memo } from '../../ui/memo';
import { entryPlace, rowStyle, useWindowedList } from '../../ui/useWindowedList';
import { formatSize } from '../attachments/classify';
import { FileIcon } from '../attachments/FileIcon';
import { Recorder } from '../attachments/Recorder';
import { FolderPicture } from '../navigation/FolderNav';
import {
  canPlay,
  currentFile,
  documentEntries,
  documentKind,
  documentMeta,
  documentTitle,
  keepChoices,
  keepLabel,
  keepsText,
  lowerKeepQuestion,
  versionTime,
  type DocEntry,
  type DocFolder,
} from './documentRules';
import './documents.css';

export interface DocumentFolderViewProps<F extends DocFolder> {
  folder: F;
  folders: readonly F[];
  items: readonly SavedItem[];
  readOnly: boolean;
  busy: boolean;
  progress: string | null;
  onOpenFolder: (folder: F) => void;
  onUpload?: (files: File[]) => void;
  onPlay?: (item: SavedItem) => void;
  onDownload: (item: SavedItem) => void;
  onRename?: (item: SavedItem, name: string) => void;
  onDelete?: (item: SavedItem) => void;
  onNewSubfolder?: () => void;
  onNewVersion?: (item: SavedItem, file: File) => void;
  onRestoreVersion?: (item: SavedItem, version: FileVersion) => void;
  onDeleteVersion?: (item: SavedItem, version: FileVersion) => void;
  onDownloadVersion: (item: SavedItem, version: FileVersion) => void;
  onSetKeep?: (keep: number) => void;
}

type Mode = 'grid' | 'list';

const hasFiles = (event: DragEvent) => !!event.dataTransfer?.types.includes('Files');

/** A hidden file chooser behind a button; the choice is cleared so the same file can be chosen again. */
function FileButton({
  label,
  multiple,
  disabled,
  onFiles,
  children,
}: {
  label: string;
  multiple: boolean;
  disabled: boolean;
  onFiles: (files: File[]) => void;
  children: JSX.Element | (JSX.Element | string)[] | string;
}) {
  const input = useRef<HTMLInputElement>(null);
  return (
    <>
      <input
        ref={input}
        type="file"
        class="sr-only"
        tabIndex={-1}
        multiple={multiple}
        aria-label={label}
        onChange={(event) => {
          const files = Array.from(event.currentTarget.files ?? []);
          event.currentTarget.value = '';
          if (files.length) onFiles(files);
        }}
      />
      <Button type="button" disabled={disabled} onClick={() => input.current?.click()}>
        {children}
      </Button>
    </>
  );
}

/** The file browser of a folder of documents: its subfolders and documents, with their versions. */
export function DocumentFolderView<F extends DocFolder>(props: DocumentFolderViewProps<F>) {
  const { folder, folders, items, readOnly, busy, progress } = props;
  const writable = !readOnly;
  const [mode, setMode] = useState<Mode>('grid');
  const [selected, setSelected] = useState<string | null>(null);
  const [renaming, setRenaming] = useState<string | null>(null);
  const [asking, setAsking] = useState(false);
  const [versionsOpen, setVersionsOpen] = useState(false);
  const [deletingVersion, setDeletingVersion] = useState<string | null>(null);
  const [pendingKeep, setPendingKeep] = useState<number | null>(null);
  const [dragging, setDragging] = useState(false);

  const entries = useMemo(() => documentEntries(folder, folders, items), [folder, folders, items]);
  const path = folderPath(folders, folder.id);
  const keep = keepOf(folder);
  const chosen = entries.find((entry) => entry.key === selected);
  const document = chosen?.kind === 'document' ? chosen.item : undefined;

  const select = (key: string) => {
    if (key === selected) return;
    setSelected(key);
    setRenaming(null);
    setAsking(false);
    setVersionsOpen(false);
    setDeletingVersion(null);
  };

  const open = (entry: DocEntry<F>) => {
    if (entry.kind === 'folder') return props.onOpenFolder(entry.folder);
    if (!currentFile(entry.item)) return;
    if (canPlay(entry.item) && props.onPlay) props.onPlay(entry.item);
    else props.onDownload(entry.item);
  };

  const chooseKeep = (next: number) => {
    if (next === keep) return;
    if (next < keep) setPendingKeep(next);
    else props.onSetKeep?.(next);
  };

  // Listened to directly: the drag events are not properties of every document's elements.
  const view = useRef<HTMLDivElement>(null);
  const upload = writable ? props.onUpload : undefined;
  useEffect(() => {
    const element = view.current;
    if (!element || !upload) return;
    const over = (event: DragEvent) => {
      if (!hasFiles(event)) return;
      event.preventDefault();
      setDragging(true);
    };
    const leave = (event: DragEvent) => {
      const to = event.relatedTarget as Node | null;
      if (!to || !element.contains(to)) setDragging(false);
    };
    const drop = (event: DragEvent) => {
      event.preventDefault();
      setDragging(false);
      const files = Array.from(event.dataTransfer?.files ?? []);
      if (files.length) upload(files);
    };
    const listeners = [
      ['dragenter', over],
      ['dragover', over],
      ['dragleave', leave],
      ['drop', drop],
    ] as const;
    for (const [name, listener] of listeners) element.addEventListener(name, listener);
    return () => {
      for (const [name, listener] of listeners) element.removeEventListener(name, listener);
    };
  }, [upload]);

  return (
    <div
      class={`document-folder${dragging ? ' document-folder-dragging' : ''}`}
      aria-label={`Files in ${folder.name}`}
      role="region"
      ref={view}
    >
      <nav class="document-path" aria-label="Folder path">
        {path.map((one, index) => (
          <span key={one.id}>
            {index > 0 && ' › '}
            {index < path.length - 1 ? (
              <Button type="button" variant="link" onClick={() => props.onOpenFolder(one)}>
                {one.name}
              </Button>
            ) : (
              <span aria-current="page">{one.name}</span>
            )}
          </span>
        ))}
      </nav>

      <div class="document-bar" role="toolbar" aria-label="Folder actions">
        {writable && props.onUpload && (
          <FileButton label="Files to upload" multiple disabled={busy} onFiles={props.onUpload}>
            <Icon name="upload" /> Upload files
          </FileButton>
        )}
        {writable && props.onNewSubfolder && (
          <Button type="button" disabled={busy} onClick={props.onNewSubfolder}>
            New subfolder
          </Button>
        )}
        {writable && props.onUpload && (
          <Recorder busy={busy} onSave={(files) => props.onUpload?.(files)} />
        )}
        {props.onSetKeep &&
          (readOnly ? (
            <span class="document-keep">{keepsText(keep)}</span>
          ) : (
            <label class="document-keep">
              Versions kept
              <select
                value={String(pendingKeep ?? keep)}
                disabled={busy}
                onChange={(event) => {
                  const next = Number(event.currentTarget.value);
                  event.currentTarget.value = String(keep);
                  chooseKeep(next);
                }}
              >
                {keepChoices.map((n) => (
                  <option key={n} value={String(n)}>
                    {keepLabel(n)}
                  </option>
                ))}
              </select>
            </label>
          ))}
        <div class="document-mode" role="group" aria-label="View">
          {(
            [
              ['grid', 'Tiles'],
              ['list', 'List'],
            ] as const
          ).map(([value, label]) => (
            <Button
              key={value}
              type="button"
              aria-pressed={mode === value}
              onClick={() => setMode(value)}
            >
              {label}
            </Button>
          ))}
        </div>
      </div>

      {pendingKeep !== null && (
        <div class="card document-question" role="alertdialog" aria-label="Versions kept">
          <p>{lowerKeepQuestion(pendingKeep)}</p>
          <div class="form-actions">
            <Button
              type="button"
              variant="danger"
              disabled={busy}
              onClick={() => {
                const next = pendingKeep;
                setPendingKeep(null);
                props.onSetKeep?.(next);
              }}
            >
              Continue
            </Button>
            <Button type="button" onClick={() => setPendingKeep(null)}>
              Cancel
            </Button>
          </div>
        </div>
      )}

      {progress && (
        <p class="progress-line" role="status">
          {progress}
        </p>
      )}

      {entries.length === 0 ? (
        <div class="empty-state document-empty">
          <Icon name="upload" size={40} />
          <p>{writable ? 'Drop files here, or use Upload files.' : 'No files in this folder.'}</p>
        </div>
      ) : (
        <DocumentEntries
          key={`${folder.id}:${mode}`}
          folder={folder}
          entries={entries}
          mode={mode}
          selected={selected}
          onSelect={select}
          onOpen={open}
        />
      )}

      {document && (
        <SelectionBar
          {...props}
          item={document}
          renaming={renaming}
          setRenaming={setRenaming}
          asking={asking}
          setAsking={setAsking}
          versionsOpen={versionsOpen}
          setVersionsOpen={setVersionsOpen}
          deletingVersion={deletingVersion}
          setDeletingVersion={setDeletingVersion}
        />
      )}

      {dragging && (
        <div class="document-veil" aria-hidden="true">
          Drop to upload to {folder.name}
        </div>
      )}
    </div>
  );
}

/** A tile's and a list row's usual heights, and the narrowest tile; entries are measured once drawn. */
const TILE_HEIGHT = 112;
const LIST_ROW_HEIGHT = 44;
const TILE_WIDTH = 132;
const TILE_GAP = 8;
const LIST_GAP = 2;

interface EntryProps {
  entry: DocEntry<DocFolder>;
  index: number;
  count: number;
  offset: number;
  line: number;
  column: number;
  columns: number;
  mode: Mode;
  selected: boolean;
  tabbable: boolean;
  measure: (node: Element | null) => void;
  onSelect: (index: number, key: string) => void;
  onOpen: (entry: DocEntry<DocFolder>) => void;
}

/** One subfolder or document: a tile, or a row of the list. */
const DocumentEntryRow = memo(function DocumentEntryRow({
  entry,
  index,
  count,
  offset,
  line,
  column,
  columns,
  mode,
  selected,
  tabbable,
  measure,
  onSelect,
  onOpen,
}: EntryProps) {
  const icon = mode === 'grid' ? 48 : 24;
  const name = entry.kind === 'folder' ? entry.folder.name : documentTitle(entry.item);
  const meta = entry.kind === 'folder' ? 'Folder' : documentMeta(entry.item);
  return (
    <li
      ref={column === 0 ? measure : undefined}
      {...entryPlace(
        index,
        line,
        count,
        rowStyle(offset, column, columns, mode === 'grid' ? TILE_GAP : LIST_GAP),
      )}
    >
      <button
        type="button"
        class="document-entry"
        aria-label={`${name}, ${meta}`}
        aria-pressed={selected}
        tabIndex={tabbable ? 0 : -1}
        onClick={() => onSelect(index, entry.key)}
        onDblClick={() => onOpen(entry)}
        onKeyDown={(event) => {
          if (event.key !== 'Enter') return;
          event.preventDefault();
          onSelect(index, entry.key);
          onOpen(entry);
        }}
      >
        <span class="document-entry-icon">
          {entry.kind === 'folder' ? (
            <FolderPicture folder={entry.folder} size={icon} />
          ) : (
            <FileIcon kind={documentKind(entry.item)} size={icon} />
          )}
        </span>
        <span class="document-entry-name">{name}</span>
        <span class="document-entry-meta">{meta}</span>
      </button>
    </li>
  );
});

/** The folder's entries as tiles or a list, of which only those on screen are drawn. */
function DocumentEntries<F extends DocFolder>(props: {
  folder: F;
  entries: readonly DocEntry<F>[];
  mode: Mode;
  selected: string | null;
  onSelect: (key: string) => void;
  onOpen: (entry: DocEntry<F>) => void;
}) {
  const { folder, entries, mode, selected } = props;
  const grid = mode === 'grid';
  const list = useWindowedList<HTMLUListElement>({
    count: entries.length,
    rowHeight: grid ? TILE_HEIGHT : LIST_ROW_HEIGHT,
    gap: grid ? TILE_GAP : LIST_GAP,
    getKey: useCallback((index: number) => entries[index]!.key, [entries]),
    ...(grid ? { minColumnWidth: TILE_WIDTH } : {}),
  });

  // Entries keep the same handlers from one drawing to the next.
  const latest = useRef(props);
  latest.current = props;
  const { setActive } = list;
  const onSelect = useCallback(
    (index: number, key: string) => {
      setActive(index);
      latest.current.onSelect(key);
    },
    [setActive],
  );
  const onOpen = useCallback(
    (entry: DocEntry<DocFolder>) => latest.current.onOpen(entry as DocEntry<F>),
    [],
  );

  return (
    <ul
      ref={list.listRef}
      class={`document-entries document-${mode}`}
      aria-label={`Contents of ${folder.name}`}
      style={`height:${list.totalSize}px`}
      onKeyDown={list.onKeyDown}
      onFocusIn={list.onFocusIn}
    >
      {list.drawn.map(({ index, line, column, offset }) => {
        const entry = entries[index]!;
        return (
          <DocumentEntryRow
            key={entry.key}
            entry={entry}
            index={index}
            count={entries.length}
            offset={offset}
            line={line}
            column={column}
            columns={list.columns}
            mode={mode}
            selected={selected === entry.key}
            tabbable={index === list.active}
            measure={list.measure}
            onSelect={onSelect}
            onOpen={onOpen}
          />
        );
      })}
    </ul>
  );
}

interface SelectionProps<F extends DocFolder> extends DocumentFolderViewProps<F> {
  item: SavedItem;
  renaming: string | null;
  setRenaming: (draft: string | null) => void;
  asking: boolean;
  setAsking: (on: boolean) => void;
  versionsOpen: boolean;
  setVersionsOpen: (on: boolean) => void;
  deletingVersion: string | null;
  setDeletingVersion: (fileId: string | null) => void;
}

/** What can be done with the selected document, and its earlier versions. */
function SelectionBar<F extends DocFolder>(props: SelectionProps<F>) {
  const { item, readOnly, busy, renaming, asking, versionsOpen, deletingVersion } = props;
  const writable = !readOnly;
  const title = documentTitle(item);
  const file = currentFile(item);
  const versions = item.value.versions ?? [];
  return (
    <div class="document-selection">
      <div class="document-actions" role="toolbar" aria-label={`Actions for ${title}`}>
        <strong class="document-selection-title">{title}</strong>
        {canPlay(item) && props.onPlay && (
          <Button type="button" onClick={() => props.onPlay?.(item)}>
            Play
          </Button>
        )}
        {file && (
          <Button type="button" disabled={busy} onClick={() => props.onDownload(item)}>
            Download
          </Button>
        )}
        {writable && props.onRename && (
          <Button
            type="button"
            disabled={busy}
            onClick={() => props.setRenaming(item.value.title ?? '')}
          >
            Rename
          </Button>
        )}
        {writable && props.onNewVersion && (
          <FileButton
            label="New version file"
            multiple={false}
            disabled={busy}
            onFiles={([chosen]) => chosen && props.onNewVersion?.(item, chosen)}
          >
            New version
          </FileButton>
        )}
        {versions.length > 0 && (
          <Button
            type="button"
            aria-expanded={versionsOpen}
            onClick={() => props.setVersionsOpen(!versionsOpen)}
          >
            Versions ({versions.length})
          </Button>
        )}
        {writable && props.onDelete && (
          <Button
            type="button"
            variant="danger"
            disabled={busy}
            onClick={() => props.setAsking(true)}
          >
            Delete file
          </Button>
        )}
      </div>

      {renaming !== null && (
        <form
          class="inline-form"
          onSubmit={(event) => {
            event.preventDefault();
            const name = renaming.trim();
            if (!name) return;
            props.setRenaming(null);
            props.onRename?.(item, name);
          }}
        >
          <label for="document-name">File name</label>
          <input
            id="document-name"
            required
            value={renaming}
            onInput={(event) => props.setRenaming(event.currentTarget.value)}
          />
          <Button variant="primary" disabled={busy || !renaming.trim()}>
            Save
          </Button>
          <Button type="button" onClick={() => props.setRenaming(null)}>
            Cancel
          </Button>
        </form>
      )}

      {asking && (
        <div class="card document-question" role="alertdialog" aria-label={`Delete ${title}`}>
          <p>Delete “{title}” and all its versions?</p>
          <div class="form-actions">
            <Button
              type="button"
              variant="danger"
              disabled={busy}
              onClick={() => {
                props.setAsking(false);
                props.onDelete?.(item);
              }}
            >
              Delete it for good
            </Button>
            <Button type="button" onClick={() => props.setAsking(false)}>
              Keep it
            </Button>
          </div>
        </div>
      )}

      {versionsOpen && versions.length > 0 && (
        <ul class="document-versions" aria-label={`Earlier versions of ${title}`}>
          {versions.map((version) => (
            <li key={version.fileId} class="document-version">
              <span>
                {versionTime(version.savedAt)} · {formatSize(version.size)}
              </span>
              <Button
                type="button"
                disabled={busy}
                onClick={() => props.onDownloadVersion(item, version)}
              >
                Download
              </Button>
              {writable && props.onRestoreVersion && (
                <Button
                  type="button"
                  disabled={busy}
                  onClick={() => props.onRestoreVersion?.(item, version)}
                >
                  Restore
                </Button>
              )}
              {writable &&
                props.onDeleteVersion &&
                (deletingVersion === version.fileId ? (
                  <span class="document-version-question" role="group">
                    Delete this version for good?
                    <Button
                      type="button"
                      variant="danger"
                      disabled={busy}
                      onClick={() => {
                        props.setDeletingVersion(null);
                        props.onDeleteVersion?.(item, version);
                      }}
                    >
                      Delete
                    </Button>
                    <Button type="button" onClick={() => props.setDeletingVersion(null)}>
                      Keep it
                    </Button>
                  </span>
                ) : (
                  <Button
                    type="button"
                    disabled={busy}
                    onClick={() => props.setDeletingVersion(version.fileId)}
                  >
                    Delete
                  </Button>
                ))}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
