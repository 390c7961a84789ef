// What each key does in the search field.

export type QuickAction =
  | { kind: 'hide' }
  | { kind: 'select'; index: number }
  | { kind: 'open'; index: number }
  | { kind: 'act'; index: number; field: 'username' | 'password'; mode: 'copy' | 'type' }
  | { kind: 'none' };

export interface KeyPress {
  key: string;
  shiftKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
}

/** The action of a key; `suppress` is true when the field's own handling must not run. */
export function quickKey(
  press: KeyPress,
  { selection, count, canType }: { selection: number; count: number; canType: boolean },
): { action: QuickAction; suppress: boolean } {
  const selected = selection >= 0 && selection < count;
  switch (press.key) {
    case 'Escape':
      return { action: { kind: 'hide' }, suppress: false };
    case 'ArrowDown':
      return {
        action: { kind: 'select', index: Math.max(0, Math.min(selection + 1, count - 1)) },
        suppress: true,
      };
    case 'ArrowUp':
      return { action: { kind: 'select', index: Math.max(selection - 1, 0) }, suppress: true };
    case 'Enter':
      if (!selected) return { action: { kind: 'none' }, suppress: false };
      if (press.altKey) return { action: { kind: 'open', index: selection }, suppress: true };
      return {
        action: {
          kind: 'act',
          index: selection,
          field: press.shiftKey ? 'username' : 'password',
          mode: press.ctrlKey && canType ? 'type' : 'copy',
        },
        suppress: true,
      };
    default:
      return { action: { kind: 'none' }, suppress: false };
  }
}

/** The line under the list. */
export function quickHint(canType: boolean): string {
  return (
    'Click an entry for Copy or Open. Enter copies the password, Shift+Enter the username, Alt+Enter opens it.' +
    (canType ? ' Ctrl+Enter types it instead.' : '') +
    ' Esc closes.'
  );
}
