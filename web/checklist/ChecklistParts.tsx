import { useEffect, useState } from 'preact/hooks';
import { Link } from '../pageKit/router';
import {
  builtinTemplateId,
  checklistRowKey,
  rowNoteLimit,
  willReviewRemark,
  willSectionNo,
  type ChecklistEngine,
  type ChecklistLink,
  type ChecklistSection as Section,
  type ChecklistState,
  type ChecklistTick,
} from '../core/checklists';
import { formatLongDate } from '../core/dates';
import type { ServiceClient } from '../core/api';
import type { OpsVault } from '../core/operations';
import { LinkItemPicker } from './LinkItemPicker';

type Change = (state: ChecklistState) => ChecklistState;

/** A bar filled by the share done, read out as "<done> of <total>". */
export function ProgressBar({ done, total }: { done: number; total: number }) {
  const share = total > 0 ? (done / total) * 100 : 0;
  return (
    <div class="checklist-bar" role="img" aria-label={`${done} of ${total}`}>
      <div class="checklist-bar__fill" style={{ width: `${share}%` }} />
    </div>
  );
}

/** A two-row note that saves its trimmed text when it loses focus and the text changed. */
export function NoteField({
  value,
  label,
  placeholder,
  onSave,
}: {
  value: string;
  label: string;
  placeholder: string;
  onSave: (text: string) => void;
}) {
  const [text, setText] = useState(value);
  useEffect(() => setText(value), [value]);
  return (
    <textarea
      class="checklist-note"
      rows={2}
      maxLength={rowNoteLimit}
      aria-label={label}
      placeholder={placeholder}
      value={text}
      onInput={(event) => setText(event.currentTarget.value)}
      onBlur={() => {
        const trimmed = text.trim();
        if (trimmed !== value.trim()) onSave(trimmed);
      }}
    />
  );
}

const vaultLink = (vaultId: string, link: ChecklistLink) =>
  `/vault?vault=${encodeURIComponent(vaultId)}&folder=${encodeURIComponent(link.folderId)}&item=${encodeURIComponent(link.itemId)}`;

export interface RowProps {
  no: number;
  tick: ChecklistTick;
  state: ChecklistState;
  engine: ChecklistEngine;
  editable: boolean;
  vault: OpsVault;
  http: ServiceClient;
  onChange: (change: Change) => void;
}

/** One thing to tick, with its mark, links and note behind "Details". */
export function ChecklistRow({
  no,
  tick,
  state,
  engine,
  editable,
  vault,
  http,
  onChange,
}: RowProps) {
  const [open, setOpen] = useState(false);
  const [picking, setPicking] = useState(false);
  const row = state.rows[checklistRowKey(no, tick.id)] ?? {};
  const links = row.links ?? [];
  const note = row.note ?? '';
  const summary = row.na
    ? 'not applicable'
    : [links.length > 0 && `${links.length} linked`, note && 'note'].filter(Boolean).join(' · ');
  const boxId = `tick-${no}-${tick.id}`;
  return (
    <li class="checklist-row">
      <div class="checklist-row__line">
        <input
          id={boxId}
          type="checkbox"
          checked={!!row.done}
          disabled={!editable || !!row.na}
          onChange={(event) => {
            const flag = event.currentTarget.checked;
            onChange((value) => engine.setDone(value, no, tick.id, flag));
          }}
        />
        <label for={boxId} class="checklist-row__label">
          {tick.label}
        </label>
        {summary && <span class="checklist-row__summary">{summary}</span>}
        <button
          type="button"
          class="button button-link"
          aria-expanded={open}
          aria-label={`Details for ${tick.label}`}
          onClick={() => setOpen(!open)}
        >
          {open ? 'Hide' : 'Details'}
        </button>
      </div>
      {open && (
        <div class="checklist-row__details">
          {editable && (
            <label class="checklist-check">
              <input
                type="checkbox"
                checked={!!row.na}
                onChange={(event) => {
                  const flag = event.currentTarget.checked;
                  onChange((value) => engine.setNa(value, no, tick.id, flag));
                }}
              />{' '}
              Not applicable to me
            </label>
          )}
          {links.length > 0 && (
            <ul class="checklist-links">
              {links.map((link) => (
                <li key={link.itemId}>
                  <Link to={vaultLink(vault.id, link)}>{link.title}</Link>
                  {editable && (
                    <button
                      type="button"
                      class="button button-link"
                      aria-label={`Unlink ${link.title}`}
                      onClick={() =>
                        onChange((value) => engine.removeLink(value, no, tick.id, link.itemId))
                      }
                    >
                      Unlink
                    </button>
                  )}
                </li>
              ))}
            </ul>
          )}
          {editable && !picking && (
            <button type="button" class="button button-secondary" onClick={() => setPicking(true)}>
              Link a vault item
            </button>
          )}
          {editable && picking && (
            <LinkItemPicker
              http={http}
              vault={vault}
              onPick={(link) => {
                setPicking(false);
                onChange((value) => engine.addLink(value, no, tick.id, link));
              }}
              onCancel={() => setPicking(false)}
            />
          )}
          {editable ? (
            <NoteField
              value={note}
              label={`Where it is kept, for ${tick.label}`}
              placeholder="Kept on paper at… (the safe, the attorney, the bank)"
              onSave={(text) => onChange((value) => engine.setRowNote(value, no, tick.id, text))}
            />
          ) : (
            note && <p class="checklist-note-text">{note}</p>
          )}
        </div>
      )}
    </li>
  );
}

export interface SectionProps extends Omit<RowProps, 'no' | 'tick'> {
  section: Section;
  templateId: string;
  title: string;
  now?: Date;
}

/** One section, folded by default: its rows, note and yearly review. */
export function ChecklistSection({ section, templateId, title, now, ...rest }: SectionProps) {
  const { state, engine, editable, onChange } = rest;
  const { done, total } = engine.progress(state, section.no);
  const reviewed = state.reviewed[String(section.no)];
  const note = state.notes[String(section.no)] ?? '';
  const due = !!reviewed && engine.reviewDue(state, section.no, now);
  return (
    <details class="checklist-section" id={`section-${section.no}`}>
      <summary>
        <span class="checklist-section__title">
          {section.no}. {section.title}
        </span>
        <span class="checklist-section__count">
          {done} of {total}
        </span>
        <ProgressBar done={done} total={total} />
        {total > 0 && done === total && <span class="checklist-badge">complete</span>}
      </summary>
      {section.line && <p class="checklist-section__line">{section.line}</p>}
      <ul class="checklist-rows">
        {section.ticks.map((tick) => (
          <ChecklistRow key={tick.id} no={section.no} tick={tick} {...rest} />
        ))}
      </ul>
      {templateId === builtinTemplateId && section.no === willSectionNo && (
        <p class="checklist-remark">{willReviewRemark}</p>
      )}
      {editable ? (
        <NoteField
          value={note}
          label={`Notes for ${title}`}
          placeholder="Notes for this section"
          onSave={(text) => onChange((value) => engine.setSectionNote(value, section.no, text))}
        />
      ) : (
        note && <p class="checklist-note-text">{note}</p>
      )}
      <p class="checklist-review">
        {reviewed ? `Last reviewed ${formatLongDate(reviewed)}.` : 'Not reviewed yet.'}
        {due && ' That is over a year ago.'}
        {editable && (
          <button
            type="button"
            class="button button-link"
            onClick={() => onChange((value) => engine.markReviewed(value, section.no, new Date()))}
          >
            Mark reviewed today
          </button>
        )}
      </p>
    </details>
  );
}
