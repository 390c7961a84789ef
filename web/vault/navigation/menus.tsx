import { useEffect, useState } from 'preact/hooks';
import { Icon, IconButton, type IconName } from '../../ui/Icon';

/** An open flag; while open, any click in the window or the Escape key closes it. */
export function useMenu(): [boolean, (open: boolean | ((was: boolean) => boolean)) => void] {
  const [open, setOpen] = useState(false);
  useEffect(() => {
    if (!open) return;
    const close = () => setOpen(false);
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') close();
    };
    window.addEventListener('click', close);
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('click', close);
      window.removeEventListener('keydown', onKey);
    };
  }, [open]);
  return [open, setOpen];
}

export interface MenuEntry {
  icon?: IconName;
  label: string;
  run: () => void;
  danger?: boolean;
  disabled?: boolean;
  title?: string;
  active?: boolean;
}

/** The entries of an open menu; choosing one runs it, and the same click closes the menu. */
export function MenuList({ label, entries }: { label: string; entries: readonly MenuEntry[] }) {
  return (
    <div class="menu" role="menu" aria-label={label}>
      {entries.map((entry, index) => (
        <button
          key={`${index}-${entry.label}`}
          type="button"
          role="menuitem"
          class={['menu-entry', entry.danger && 'menu-danger', entry.active && 'menu-active']
            .filter(Boolean)
            .join(' ')}
          aria-current={entry.active || undefined}
          disabled={entry.disabled}
          title={entry.title}
          onClick={() => entry.run()}
        >
          {entry.icon && <Icon name={entry.icon} />}
          <span>{entry.label}</span>
        </button>
      ))}
    </div>
  );
}

/** A "more" button that opens a menu of the same name. */
export function MenuButton({ label, entries }: { label: string; entries: readonly MenuEntry[] }) {
  const [open, setOpen] = useMenu();
  return (
    <span class="menu-anchor">
      <IconButton
        icon="dots"
        label={label}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={(event) => {
          // Opening must not reach the window, whose clicks close the menu.
          event.stopPropagation();
          setOpen((was) => !was);
        }}
      />
      {open && <MenuList label={label} entries={entries} />}
    </span>
  );
}

export interface SwitcherUnit {
  id: string;
  name: string;
  shared?: boolean;
}

export interface UnitSwitcherProps<U extends SwitcherUnit> {
  vaults: readonly U[];
  inherited: readonly U[];
  incomingCount: number;
  unitClosed: (unit: U) => boolean;
  current?: string | null;
  onChoose: (unit: U) => void;
  onHome: () => void;
  /** The unit of everything shared with this account; no entry without it. */
  incoming?: U | undefined;
}

/** The "Vaults ▾" crumb and its menu of every unit. */
export function UnitSwitcher<U extends SwitcherUnit>({
  vaults,
  inherited,
  incomingCount,
  unitClosed,
  current,
  onChoose,
  onHome,
  incoming,
}: UnitSwitcherProps<U>) {
  const [open, setOpen] = useMenu();
  const entry = (unit: U, name: string): MenuEntry => {
    const closed = unitClosed(unit);
    return {
      ...(closed ? { icon: 'lock' as const } : {}),
      label: closed ? `Open ${name}` : name,
      active: unit.id === current,
      run: () => onChoose(unit),
    };
  };
  const entries: MenuEntry[] = [
    { label: 'All vaults', run: onHome },
    ...vaults.map((vault) => entry(vault, vault.shared ? `${vault.name} (shared)` : vault.name)),
    ...(incoming
      ? [
          entry(
            incoming,
            incomingCount > 0 ? `Shared with me (${incomingCount})` : 'Shared with me',
          ),
        ]
      : []),
    ...inherited.map((vault) => entry(vault, `${vault.name} (read-only)`)),
  ];
  return (
    <span class="menu-anchor">
      <button
        type="button"
        class="crumb"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={(event) => {
          event.stopPropagation();
          setOpen((was) => !was);
        }}
      >
        Vaults ▾
      </button>
      {open && <MenuList label="Switch vault" entries={entries} />}
    </span>
  );
}
