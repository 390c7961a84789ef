import { TextField, type TextFieldProps } from './TextField';

/** Other password managers' browser extensions leave fields with these marks alone. */
export const extensionIgnore = {
  'data-lpignore': 'true',
  'data-1p-ignore': 'true',
  'data-bwignore': 'true',
} as const;

/** A password field that other password managers' extensions leave alone. */
export function PasswordField(props: Omit<TextFieldProps, 'type'>) {
  return <TextField autocomplete="new-password" {...extensionIgnore} {...props} type="password" />;
}
