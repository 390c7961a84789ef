import type { ComponentChildren } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import type { CopyOptions } from '../../core/clipboard';
import { formatMediumDate } from '../../core/dates';
import {
  isCurrentItem,
  isNewerItem,
  itemTemplate,
  itemUris,
  type Attachment,
  type ItemValue,
} from '../../core/items';
import { isWebUrl } from '../../core/urls';
import type { OpsFolder } from '../../core/operations';
import type { DecryptedItem } from '../../core/vault';
import { Button } from '../../ui/Button';
import { AttachmentCards } from '../attachments/AttachmentCards';
import { useCopyNotice } from './copyNotice';
import { matchModeLabels } from './editorRules';
import { OneTimeCode } from './OneTimeCode';
import './itemView.css';

export const FILL_ONLY_NOTICE = 'Shared with you for signing in: the password is not shown here.';
export const NEWER_NOTICE =
  'A newer Tessalock app saved this item. Some of it may not show here, and it cannot be edited here.';
const MASK = '••••••••';

/** True when the text parses, as it stands, as an http or https address. */
export function isWebText(text: string): boolean {
  try {
    return isWebUrl(new URL(text));
  } catch {
    return false;
  }
}

export interface ItemViewProps {
  item: Pick<DecryptedItem, 'id' | 'value'>;
  /** The folder the item's files are read from, for their previews. */
  folder?: OpsFolder | null;
  readOnly?: boolean;
  fillOnly?: boolean;
  /** Other people can open the folder. */
  shared?: boolean;
  onView?(attachment: Attachment): void;
  onEdit?(): void;
  onDelete?(): void;
  onDownload?(attachment: Attachment): void;
  onAttach?(files: File[]): void;
  onRemoveAttachment?(attachment: Attachment): void;
  /** After each copy, with the field copied. */
  onCopy?(field: string): void;
  extra?: ComponentChildren;
  busy?: boolean;
  /** A fixed clearing delay; by default the organisation policy's. */
  clearSeconds?: number;
  copyOptions?: CopyOptions;
  /** The voice recorder beside the drop zone; its recording goes to `onAttach`. */
  recorder?: ComponentChildren;
}

interface Line {
  key: string;
  label: string;
  text: string;
  secret: boolean;
}

/** The fields a view lists: the template's, then any others stored, only those with a value. */
export function viewLines(value: ItemValue, fillOnly: boolean): Line[] {
  const template = itemTemplate(value.type);
  const known = new Set(template.fields.map((field) => field.key));
  const lines: Line[] = template.fields.map((field) => ({
    key: field.key,
    label: field.label,
    text: value.fields[field.key] ?? '',
    secret: field.kind === 'secret',
  }));
  for (const [key, text] of Object.entries(value.fields)) {
    if (known.has(key) || (value.type === 'login' && key === 'url')) continue;
    lines.push({ key, label: key, text, secret: false });
  }
  return lines.filter((line) => line.text !== '' && !(fillOnly && line.key === 'password'));
}

export function ItemView({
  item,
  folder,
  readOnly = false,
  fillOnly = false,
  shared = false,
  onView,
  onEdit,
  onDelete,
  onDownload,
  onAttach,
  onRemoveAttachment,
  onCopy,
  extra,
  busy = false,
  clearSeconds,
  copyOptions,
  recorder,
}: ItemViewProps) {
  const value = item.value;
  const [revealed, setRevealed] = useState<ReadonlySet<string>>(new Set());
  const [asking, setAsking] = useState(false);
  const { notice, copy } = useCopyNotice(item.id, clearSeconds, copyOptions);
  useEffect(() => {
    setRevealed(new Set());
    setAsking(false);
  }, [item.id]);

  const toggle = (key: string) =>
    setRevealed((old) => {
      const next = new Set(old);
      if (!next.delete(key)) next.add(key);
      return next;
    });
  const copyField = async (text: string, field: string) => {
    if (await copy(text)) onCopy?.(field);
  };

  const template = itemTemplate(value.type);
  const current = isCurrentItem(value) ? value : null;
  const newer = isNewerItem(value);
  const uris = itemUris(value);
  const passkeys = current?.passkeys ?? [];
  const history = fillOnly ? [] : (current?.history ?? []);
  const custom = current?.custom ?? [];
  const writable = !readOnly;

  const secretValue = (key: string, label: string, text: string) =>
    revealed.has(key) ? (
      <span class="secret">{text}</span>
    ) : (
      <span aria-label={`${label} hidden`}>{MASK}</span>
    );

  return (
    <article class="item-view">
      <header>
        <h2>
          {current?.favourite && <span aria-label="Favourite">★ </span>}
          {value.title}
        </h2>
        <p class="item-kind">{template.label}</p>
      </header>
      {fillOnly && <p class="notice">{FILL_ONLY_NOTICE}</p>}
      {newer && <p class="notice">{NEWER_NOTICE}</p>}
      {notice && (
        <p class="notice" role="status">
          {notice}
        </p>
      )}
      <dl>
        {viewLines(value, fillOnly).map((line) => (
          <div key={line.key} class="item-line">
            <dt>{line.label}</dt>
            <dd>
              {line.secret ? secretValue(line.key, line.label, line.text) : line.text}
              {line.secret && (
                <Button type="button" variant="link" onClick={() => toggle(line.key)}>
                  {revealed.has(line.key) ? 'Hide' : 'Show'} {line.label.toLowerCase()}
                </Button>
              )}
              {(line.secret || line.key === 'username') && (
                <Button type="button" onClick={() => void copyField(line.text, line.key)}>
                  Copy
                </Button>
              )}
            </dd>
          </div>
        ))}
        {uris.length > 0 && (
          <div class="item-line">
            <dt>{uris.length === 1 ? 'Website' : 'Websites'}</dt>
            {uris.map((entry, index) => (
              <dd key={index}>
                <span>
                  {isWebText(entry.uri) ? (
                    <a href={entry.uri} target="_blank" rel="noopener noreferrer">
                      {entry.uri}
                    </a>
                  ) : (
                    entry.uri
                  )}
                  {entry.match !== 'domain' && ` (${matchModeLabels[entry.match]})`}
                </span>
              </dd>
            ))}
          </div>
        )}
        {passkeys.length > 0 && (
          <div class="item-line">
            <dt>{passkeys.length === 1 ? 'Passkey' : 'Passkeys'}</dt>
            {passkeys.map((passkey) => (
              <dd key={passkey.credentialId}>
                {passkey.rpId}
                {passkey.userName && ` · ${passkey.userName}`}
                {passkey.createdAt && ` made ${formatMediumDate(passkey.createdAt)}`}
              </dd>
            ))}
            {shared && (
              <dd>
                Other people can open this folder: any of them can sign in with{' '}
                {passkeys.length === 1 ? 'this passkey' : 'these passkeys'}.
              </dd>
            )}
          </div>
        )}
        {current?.totp && (
          <div class="item-line">
            <dt>One-time code</dt>
            <dd>
              <OneTimeCode secret={current.totp} onCopy={(code) => void copyField(code, 'totp')} />
            </dd>
          </div>
        )}
        {custom.map((field, index) => (
          <div key={`custom-${index}`} class="item-line">
            <dt>{field.name}</dt>
            <dd>
              {field.hidden ? secretValue(`custom:${index}`, field.name, field.value) : field.value}
              {field.hidden && (
                <Button type="button" variant="link" onClick={() => toggle(`custom:${index}`)}>
                  {revealed.has(`custom:${index}`) ? 'Hide' : 'Show'}
                </Button>
              )}
              <Button
                type="button"
                onClick={() => void copyField(field.value, `custom:${field.name}`)}
              >
                Copy
              </Button>
            </dd>
          </div>
        ))}
      </dl>
      {history.length > 0 && (
        <details class="password-history">
          <summary>Password history ({history.length})</summary>
          <ul>
            {history.map((old, index) => (
              <li key={index}>
                {revealed.has(`history:${index}`) ? (
                  <span class="secret">{old.password}</span>
                ) : (
                  <span aria-label="Old password hidden">{MASK}</span>
                )}
                {` replaced ${formatMediumDate(old.changedAt)}`}
                <Button type="button" variant="link" onClick={() => toggle(`history:${index}`)}>
                  {revealed.has(`history:${index}`) ? 'Hide' : 'Show'}
                </Button>
                <Button type="button" onClick={() => void copyField(old.password, 'history')}>
                  Copy
                </Button>
              </li>
            ))}
          </ul>
        </details>
      )}
      <section class="item-attachments" aria-label="Attachments">
        <h3>Attachments</h3>
        {value.attachments.length === 0 ? (
          <p>None.</p>
        ) : (
          <AttachmentCards
            folder={folder}
            atts={value.attachments}
            readOnly={readOnly}
            onView={onView}
            onDownload={(attachment) => onDownload?.(attachment)}
            onRemove={onRemoveAttachment}
          />
        )}
        {writable && onAttach && <DropZone busy={busy} onFiles={onAttach} />}
        {writable && recorder}
      </section>
      {writable && (
        <div class="button-row">
          {!newer && onEdit && (
            <Button type="button" onClick={onEdit}>
              Edit
            </Button>
          )}
          {onDelete &&
            (asking ? (
              <span role="group" aria-label="Delete this item for good?">
                Delete this item for good?{' '}
                <Button type="button" variant="danger" onClick={onDelete} disabled={busy}>
                  Yes, delete
                </Button>
                <Button type="button" onClick={() => setAsking(false)}>
                  Keep it
                </Button>
              </span>
            ) : (
              <Button type="button" variant="danger" onClick={() => setAsking(true)}>
                Delete
              </Button>
            ))}
        </div>
      )}
      {extra}
    </article>
  );
}

/** Takes dropped files (only drags that carry files) or a multiple choice from the chooser. */
function DropZone({ busy, onFiles }: { busy: boolean; onFiles(files: File[]): void }) {
  const carriesFiles = (event: DragEvent) =>
    [...(event.dataTransfer?.types ?? [])].includes('Files');
  return (
    <label
      class="drop-zone"
      onDragOver={(event) => {
        if (carriesFiles(event)) event.preventDefault();
      }}
      onDrop={(event) => {
        if (!carriesFiles(event)) return;
        event.preventDefault();
        const files = [...(event.dataTransfer?.files ?? [])];
        if (!busy && files.length > 0) onFiles(files);
      }}
    >
      <strong>Attach files</strong> Choose one or more, or drop them here.
      <input
        type="file"
        multiple
        class="sr-only"
        onChange={(event) => {
          const input = event.currentTarget;
          const files = [...(input.files ?? [])];
          input.value = '';
          if (!busy && files.length > 0) onFiles(files);
        }}
      />
    </label>
  );
}
