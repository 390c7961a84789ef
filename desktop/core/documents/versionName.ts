// The file name an earlier version of a document is saved under.

/** "report.pdf" saved on 5 March 2024 → "report (2024-03-05).pdf"; without a date the name stays. */
export function versionDownloadName(name: string, savedAt: unknown): string {
  const date = typeof savedAt === 'string' ? savedAt.slice(0, 10) : '';
  if (date === '') return name;
  const dot = name.lastIndexOf('.');
  return dot > 0 ? `${name.slice(0, dot)} (${date})${name.slice(dot)}` : `${name} (${date})`;
}
