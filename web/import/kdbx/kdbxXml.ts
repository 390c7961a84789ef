import { SaxesParser, type SaxesTagPlain } from 'saxes';
import { kdbxweb } from './kdbxweb';

type ProtectedValue = InstanceType<typeof kdbxweb.ProtectedValue>;
type ProtectSaltGenerator = InstanceType<typeof kdbxweb.ProtectSaltGenerator>;
type KdbxBinaries = InstanceType<typeof kdbxweb.KdbxBinaries>;
type BinaryRef = { ref: string };

const { Elem, Attr } = kdbxweb.XmlNames;
const xml = kdbxweb.XmlUtils;

/** An entry's fields as the file holds them: protected values stay protected until read. */
export interface KdbxXmlEntry {
  fields: Map<string, ProtectedValue | string>;
  /** Its attached files: references into the database's binaries, or files held inline. */
  files: (BinaryRef | true)[];
  history: KdbxXmlEntry[];
  times: { lastModTime?: Date };
}

export interface KdbxXmlGroup {
  /** The group's id, absent when the file gives none. */
  uuid?: string;
  name?: string;
  entries: KdbxXmlEntry[];
  groups: KdbxXmlGroup[];
}

export interface KdbxXmlDocument {
  recycleBinEnabled: boolean | null | undefined;
  recycleBinUuid?: string;
  headerHash?: ArrayBuffer;
  /** The first group of the root, which holds everything else. */
  root?: KdbxXmlGroup;
}

export const corrupt = (message: string) =>
  new kdbxweb.KdbxError(kdbxweb.Consts.ErrorCodes.FileCorrupt, message);

/** What an element is to the reader; anything else is only checked for protected values. */
type Kind =
  | 'file'
  | 'meta'
  | 'metaBinaries'
  | 'root'
  | 'group'
  | 'entry'
  | 'history'
  | 'times'
  | 'pair'
  | 'leaf'
  | 'other';

interface Frame {
  name: string;
  kind: Kind;
  attributes: Record<string, string>;
  /** The element's text content, gathered only where it is read. */
  text: string;
  collects: boolean;
  protects: boolean;
  secret?: ProtectedValue;
  /** Closed children a pair (a field or a file) reads: the first "Key" and "Value". */
  key?: Frame;
  value?: Frame;
  group?: KdbxXmlGroup;
  entry?: KdbxXmlEntry;
  times?: { lastModTime?: Date };
  /** The old versions a History element holds. */
  history?: KdbxXmlEntry[];
}

const leavesOf: Partial<Record<Kind, readonly string[]>> = {
  meta: [Elem.RecycleBinEnabled, Elem.RecycleBinUuid, Elem.HeaderHash],
  metaBinaries: [Elem.Binary],
  group: [
    Elem.Uuid,
    Elem.Name,
    Elem.CustomIconID,
    Elem.LastTopVisibleEntry,
    Elem.PreviousParentGroup,
  ],
  entry: [Elem.Uuid, Elem.CustomIconID, Elem.PreviousParentGroup],
  times: [
    Elem.CreationTime,
    Elem.LastModTime,
    Elem.LastAccessTime,
    Elem.ExpiryTime,
    Elem.LocationChanged,
  ],
  pair: [Elem.Key, Elem.Value],
};

const containersOf: Partial<Record<Kind, Record<string, Kind>>> = {
  meta: { [Elem.Binaries]: 'metaBinaries' },
  root: { [Elem.Group]: 'group' },
  group: { [Elem.Group]: 'group', [Elem.Entry]: 'entry', [Elem.Times]: 'times' },
  entry: {
    [Elem.Times]: 'times',
    [Elem.String]: 'pair',
    [Elem.Binary]: 'pair',
    [Elem.History]: 'history',
  },
  history: { [Elem.Entry]: 'entry' },
};

/** A stand-in for a DOM node, so that the library's own readers judge each value. */
const node = (frame: Frame) =>
  ({
    childNodes: [],
    textContent: frame.text,
    protectedValue: frame.secret,
    getAttribute: (name: string) => frame.attributes[name] ?? null,
  }) as unknown as Node;

const textOf = (frame: Frame): string => frame.secret?.getText() ?? frame.text;
const uuidOf = (frame: Frame): string | undefined => {
  const uuid = xml.getUuid(node(frame));
  return uuid && !uuid.empty ? uuid.toString() : undefined;
};

const newEntry = (): KdbxXmlEntry => ({ fields: new Map(), files: [], history: [], times: {} });

/**
 * Reads a KeePass XML document as a stream into its groups and entries, decrypting protected
 * values in document order. Document type declarations are refused outright; any error in
 * the XML stops the read.
 */
export function readKdbxXml(
  text: string,
  salts: ProtectSaltGenerator,
  binaries: KdbxBinaries,
): KdbxXmlDocument {
  // The characters XML 1.0 forbids are dropped first, as the library's own reader does.
  // eslint-disable-next-line no-control-regex
  const cleaned = text.replace(/[\x00-\x09\x0B-\x0C\x0E-\x1F]/g, '');
  if (/<!DOCTYPE/i.test(cleaned)) throw corrupt('document type declarations are not accepted');
  const document: KdbxXmlDocument = { recycleBinEnabled: undefined };
  const stack: Frame[] = [];
  const collecting: Frame[] = [];
  let seenMeta = false;
  let seenRoot = false;
  let openProtected = 0;

  const kindOf = (name: string, parent: Frame | undefined): Kind => {
    if (!parent) {
      if (name !== Elem.DocNode) throw corrupt('bad xml root');
      return 'file';
    }
    if (parent.kind === 'file') {
      if (name === Elem.Meta && !seenMeta) return ((seenMeta = true), 'meta');
      if (name === Elem.Root && !seenRoot) return ((seenRoot = true), 'root');
      return 'other';
    }
    if (parent.kind === 'root' && name === Elem.Group && document.root) return 'other';
    const container = containersOf[parent.kind]?.[name];
    if (container) return container;
    return leavesOf[parent.kind]?.includes(name) ? 'leaf' : 'other';
  };

  const parser = new SaxesParser<{ xmlns: false; position: false }>({
    xmlns: false,
    position: false,
  });
  parser.on('doctype', () => {
    throw corrupt('document type declarations are not accepted');
  });
  parser.on('opentag', (tag: SaxesTagPlain) => {
    const parent = stack[stack.length - 1];
    const kind = kindOf(tag.name, parent);
    const protects = Boolean(xml.strToBoolean(tag.attributes[Attr.Protected]));
    if (protects && openProtected > 0) throw corrupt('a protected value inside another');
    const frame: Frame = {
      name: tag.name,
      kind,
      attributes: tag.attributes,
      text: '',
      collects: kind === 'leaf' || protects,
      protects,
    };
    if (protects) openProtected += 1;
    if (frame.collects) collecting.push(frame);
    if (kind === 'group') frame.group = { entries: [], groups: [] };
    if (kind === 'entry') frame.entry = newEntry();
    if (kind === 'times') frame.times = {};
    if (kind === 'history') frame.history = [];
    stack.push(frame);
  });
  const onText = (chunk: string) => {
    for (const frame of collecting) frame.text += chunk;
  };
  parser.on('text', onText);
  parser.on('cdata', onText);
  parser.on('closetag', () => {
    const frame = stack.pop()!;
    if (frame.collects) collecting.pop();
    if (frame.protects) {
      openProtected -= 1;
      // Salts are drawn in document order; protected values never nest, so closing order is it.
      let bytes: Uint8Array;
      try {
        bytes = kdbxweb.ByteUtils.base64ToBytes(frame.text);
      } catch (error) {
        throw corrupt(`bad protected value: ${String(error)}`);
      }
      if (bytes.byteLength) {
        const salt = salts.getSalt(bytes.byteLength);
        frame.secret = new kdbxweb.ProtectedValue(kdbxweb.ByteUtils.arrayToBuffer(bytes), salt);
      }
    }
    const parent = stack[stack.length - 1];
    if (parent) closeChild(parent, frame);
  });

  function closeChild(parent: Frame, child: Frame): void {
    switch (parent.kind) {
      case 'meta':
        if (child.name === Elem.RecycleBinEnabled)
          document.recycleBinEnabled = xml.getBoolean(node(child)) ?? undefined;
        else if (child.name === Elem.RecycleBinUuid)
          document.recycleBinUuid = xml.getUuid(node(child))?.toString();
        else if (child.name === Elem.HeaderHash) document.headerHash = xml.getBytes(node(child));
        return;
      case 'metaBinaries': {
        if (child.name !== Elem.Binary) return;
        const id = child.attributes[Attr.Id];
        const binary = xml.getProtectedBinary(node(child));
        if (id && binary) {
          if (kdbxweb.KdbxBinaries.isKdbxBinaryRef(binary)) throw corrupt('binary ref in meta');
          binaries.addWithId(id, binary);
        }
        return;
      }
      case 'root':
        if (child.kind === 'group') document.root = child.group;
        return;
      case 'group': {
        const group = parent.group!;
        if (child.kind === 'group') group.groups.push(child.group!);
        else if (child.kind === 'entry') group.entries.push(child.entry!);
        else if (child.name === Elem.Uuid) group.uuid = uuidOf(child);
        else if (child.name === Elem.Name) group.name = textOf(child);
        else if (child.kind === 'leaf') xml.getUuid(node(child));
        return;
      }
      case 'history':
        if (child.kind === 'entry') parent.history!.push(child.entry!);
        return;
      case 'entry': {
        const entry = parent.entry!;
        if (child.kind === 'times') entry.times = child.times!;
        else if (child.kind === 'leaf') xml.getUuid(node(child));
        else if (child.kind === 'history') entry.history.push(...child.history!);
        else if (child.kind === 'pair') readPair(entry, child);
        return;
      }
      case 'times':
        if (child.kind !== 'leaf') return;
        if (child.name === Elem.LastModTime) parent.times!.lastModTime = xml.getDate(node(child));
        else xml.getDate(node(child));
        return;
      case 'pair':
        if (child.name === Elem.Key) parent.key ??= child;
        else if (child.name === Elem.Value) parent.value ??= child;
        return;
    }
  }

  function readPair(entry: KdbxXmlEntry, pair: Frame): void {
    if (!pair.key || !pair.value) return;
    const key = textOf(pair.key);
    if (pair.name === Elem.String) {
      const value = pair.value.secret ?? pair.value.text;
      if (key) entry.fields.set(key, value || '');
      return;
    }
    const value = xml.getProtectedBinary(node(pair.value));
    if (key && value)
      entry.files.push(kdbxweb.KdbxBinaries.isKdbxBinaryRef(value) ? { ref: value.ref } : true);
  }

  try {
    parser.write(cleaned).close();
  } catch (error) {
    if (error instanceof kdbxweb.KdbxError) throw error;
    throw corrupt(`bad xml: ${error instanceof Error ? error.message : String(error)}`);
  }
  if (!seenMeta) throw corrupt('no meta node');
  if (!seenRoot) throw corrupt('no root node');
  return document;
}
