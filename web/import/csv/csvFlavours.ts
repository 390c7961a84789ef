/** The exports this reader knows by their columns; the first whose columns are all there wins. */
export const csvFlavours = [
  ['bitwarden', ['login_uri', 'login_username', 'login_password', 'type', 'name']],
  ['keepassxc', ['group', 'title', 'username', 'password', 'url']],
  ['lastpass', ['url', 'username', 'password', 'extra', 'name', 'grouping']],
  ['1password', ['title', 'url', 'username', 'password', 'otpauth']],
  ['firefox', ['url', 'username', 'password', 'httprealm']],
  ['chrome', ['name', 'url', 'username', 'password']],
] as const;

export type CsvFlavour = (typeof csvFlavours)[number][0] | 'generic';

export const genericUriColumns = ['url', 'uri', 'website', 'login_uri', 'web site'];
export const genericUsernameColumns = [
  'username',
  'login',
  'user',
  'email',
  'login_username',
  'user name',
];
export const genericPasswordColumns = ['password', 'login_password', 'pass'];

/** Columns any one of which makes a CSV readable as a generic export. */
const genericMarks = [
  'url',
  'uri',
  'website',
  'login_uri',
  'username',
  'login',
  'user',
  'email',
  'password',
  'pass',
];

export function csvFlavour(columns: ReadonlySet<string>): CsvFlavour | null {
  for (const [flavour, required] of csvFlavours) {
    if (required.every((column) => columns.has(column))) return flavour;
  }
  return genericMarks.some((column) => columns.has(column)) ? 'generic' : null;
}
