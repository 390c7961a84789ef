import * as namespace from 'kdbxweb';

type Kdbxweb = typeof namespace;

/**
 * The KeePass library is a UMD bundle: bundlers give its exports by name, Node's loader only
 * as the default export. Everything here takes it from this module.
 */
export const kdbxweb: Kdbxweb = (namespace as { default?: Kdbxweb }).default ?? namespace;
