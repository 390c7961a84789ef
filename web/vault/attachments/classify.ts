/** How attached files are told apart: kind and icon, size, media and picture types. */

export interface FileKind {
  kind: string;
  label: string;
  colour: string;
  extensions: readonly string[];
}

export const fileKinds: readonly FileKind[] = [
  { kind: 'pdf', label: 'PDF', colour: '#d33b32', extensions: ['pdf'] },
  {
    kind: 'word',
    label: 'DOC',
    colour: '#2b5fb4',
    extensions: ['doc', 'docx', 'odt', 'rtf', 'pages'],
  },
  {
    kind: 'excel',
    label: 'XLS',
    colour: '#1e7a46',
    extensions: ['xls', 'xlsx', 'ods', 'csv', 'numbers'],
  },
  {
    kind: 'powerpoint',
    label: 'PPT',
    colour: '#d0612b',
    extensions: ['ppt', 'pptx', 'odp', 'key'],
  },
  {
    kind: 'image',
    label: 'IMG',
    colour: '#8a4fb8',
    extensions: ['png', 'jpg', 'jpeg', 'gif', 'webp', 'bmp', 'svg', 'heic', 'tif', 'tiff'],
  },
  {
    kind: 'audio',
    label: 'AUD',
    colour: '#c2307c',
    extensions: ['mp3', 'wav', 'flac', 'ogg', 'm4a', 'aac'],
  },
  {
    kind: 'video',
    label: 'VID',
    colour: '#b8325c',
    extensions: ['mp4', 'mov', 'avi', 'mkv', 'webm', 'm4v'],
  },
  {
    kind: 'archive',
    label: 'ZIP',
    colour: '#8a6d1f',
    extensions: ['zip', 'rar', '7z', 'tar', 'gz', 'tgz', 'bz2'],
  },
  {
    kind: 'code',
    label: 'CODE',
    colour: '#3a7f93',
    extensions: [
      'js',
      'ts',
      'jsx',
      'py',
      'java',
      'c',
      'cpp',
      'cs',
      'go',
      'rs',
      'php',
      'html',
      'css',
      'json',
      'xml',
      'yml',
      'yaml',
      'sh',
      'sql',
    ],
  },
  { kind: 'text', label: 'TXT', colour: '#5d6b7a', extensions: ['txt', 'md', 'log'] },
];

export const fallbackKind: FileKind = {
  kind: 'file',
  label: 'FILE',
  colour: '#6b7684',
  extensions: [],
};

export const mediaTypes: Readonly<Record<string, string>> = {
  mp4: 'video/mp4',
  m4v: 'video/mp4',
  webm: 'video/webm',
  mov: 'video/quicktime',
  ogv: 'video/ogg',
  mp3: 'audio/mpeg',
  m4a: 'audio/mp4',
  aac: 'audio/aac',
  ogg: 'audio/ogg',
  oga: 'audio/ogg',
  opus: 'audio/ogg',
  wav: 'audio/wav',
  flac: 'audio/flac',
};

/** Pictures larger than this get no thumbnail. */
export const maxPreviewBytes = 8 * 1024 * 1024;

/** What the classification looks at of an attachment. */
export interface AttachmentLike {
  name: string;
  type?: string | null;
  size?: number;
}

/** The extension in lower case: after the last point, unless that point is the first or the last character. */
export function fileExt(name: string): string {
  const dot = name.lastIndexOf('.');
  if (dot <= 0 || dot === name.length - 1) return '';
  return name.slice(dot + 1).toLowerCase();
}

export function kindInfo(kind: string): FileKind {
  return fileKinds.find((entry) => entry.kind === kind) ?? fallbackKind;
}

export function fileKind(name: string, type?: string | null): FileKind {
  const ext = fileExt(name);
  const byExt = ext ? fileKinds.find((entry) => entry.extensions.includes(ext)) : undefined;
  if (byExt) return byExt;
  if (type === 'application/pdf') return kindInfo('pdf');
  const major = type?.split('/')[0];
  return fileKinds.find((entry) => entry.kind === major) ?? fallbackKind;
}

export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  const units = ['KB', 'MB', 'GB'];
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  return `${value < 10 ? (Math.round(value * 10) / 10).toString() : Math.round(value)} ${units[unit]}`;
}

const extMediaType = (att: AttachmentLike): string | undefined => mediaTypes[fileExt(att.name)];

export function mediaKind(att: AttachmentLike): 'video' | 'audio' | undefined {
  for (const type of [att.type, extMediaType(att)]) {
    const major = type?.split('/')[0];
    if (major === 'video' || major === 'audio') return major;
  }
  return undefined;
}

export const isPlayable = (att: AttachmentLike): boolean => mediaKind(att) !== undefined;

export function mediaType(att: AttachmentLike): string {
  if (att.type?.startsWith('video/') || att.type?.startsWith('audio/')) return att.type;
  return extMediaType(att) || att.type || 'application/octet-stream';
}

const imageTypes = new Set([
  'image/png',
  'image/jpeg',
  'image/jpg',
  'image/gif',
  'image/webp',
  'image/bmp',
  'image/svg+xml',
  'image/avif',
]);
const imageNames = /\.(png|jpe?g|gif|webp|bmp|svg|avif)$/i;

/** Pictures the web view decodes; HEIC and TIFF have the picture icon but no preview. */
export function isImage(att: AttachmentLike): boolean {
  return imageTypes.has(att.type ?? '') || imageNames.test(att.name);
}

export function previewType(att: AttachmentLike): string {
  if (/\.svg$/i.test(att.name)) return 'image/svg+xml';
  return att.type || 'application/octet-stream';
}
