import { useEffect, useState } from 'preact/hooks';
import { Link } from '../pageKit/router';
import {
  downloadRows,
  downloadSettings,
  fetchDownloadManifest,
  type DownloadRow,
  type DownloadSettings,
} from './downloads';
import './download.css';

/** Where to get every app: listed at once, then again once the manifest has arrived. */
export function DownloadPage({
  settings: given,
  fetchManifest = fetchDownloadManifest,
}: {
  settings?: DownloadSettings;
  fetchManifest?: typeof fetchDownloadManifest;
}) {
  const [settings] = useState(() => given ?? downloadSettings());
  const [rows, setRows] = useState(() => downloadRows(null, settings));
  useEffect(() => {
    let live = true;
    void fetchManifest().then((manifest) => {
      if (live) setRows(downloadRows(manifest, settings));
    });
    return () => {
      live = false;
    };
  }, [fetchManifest, settings]);

  return (
    <main class="plain-page download-page">
      <h1>Get Tessalock</h1>
      <p>
        Your vault is the same everywhere: sign in with the same email and master password, and
        everything syncs. You can always use it in this browser at{' '}
        <Link to="/">{settings.webAddress}</Link>.
      </p>
      <ul class="download-list">
        {rows.map((row) => (
          <DownloadEntry key={row.id} row={row} publisher={settings.publisher} />
        ))}
      </ul>
      <p>
        Bring passwords from another manager with <Link to="/import">Import</Link> once you are
        signed in.
      </p>
    </main>
  );
}

function DownloadEntry({ row, publisher }: { row: DownloadRow; publisher: string }) {
  const headingId = `download-${row.id}`;
  return (
    <li class="download-entry" aria-labelledby={headingId}>
      <h2 id={headingId}>{row.name}</h2>
      <p class="download-kind">
        {row.kind}
        {row.version !== undefined && `, version ${row.version}`}
        {row.size !== undefined && `, ${row.size}`}
      </p>
      {row.href && row.action ? (
        row.external ? (
          <a
            class="button button-primary"
            href={row.href}
            target="_blank"
            rel="noopener noreferrer"
          >
            {row.action}
          </a>
        ) : (
          <a class="button button-primary" href={row.href} download>
            {row.action}
          </a>
        )
      ) : (
        <p class="download-soon">Coming soon.</p>
      )}
      {row.signed && <p>Signed by {publisher}.</p>}
      {row.sha256 !== undefined && (
        <p class="download-hash">
          SHA-256 <code>{row.sha256}</code>
        </p>
      )}
    </li>
  );
}
