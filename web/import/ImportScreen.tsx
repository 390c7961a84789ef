import { AppShell } from '../ui/AppShell';
import { ProblemLine } from '../ui/ProblemLine';
import { ImportDone } from './screen/ImportDone';
import { ImportPreview } from './screen/ImportPreview';
import { SourceChoice } from './screen/SourceChoice';
import { UnlockForm } from './screen/UnlockForm';
import './screen/importScreen.css';
import { useImportScreen, type ImportScreenOptions } from './screen/useImportScreen';

/** Brings another password manager's export into one of the user's vaults. */
export function ImportScreen() {
  return <ImportScreenWith />;
}

/** The screen over the given worker and writes (tests); the real ones otherwise. */
export function ImportScreenWith(options: ImportScreenOptions) {
  const model = useImportScreen(options);
  const { done, source, unlockShown, parsed } = model;
  return (
    <AppShell current="passwords">
      <main class="import-screen" aria-label="Import passwords">
        <h1>Import passwords</h1>
        <p class="import-intro">
          Bring your passwords from another password manager. The file is opened here, in this
          browser: it and its password are never sent to Tessalock. Only the items you import are
          saved, encrypted, like everything else.
        </p>
        <ProblemLine problem={model.problem} />
        {done ? (
          <ImportDone model={model} />
        ) : source && unlockShown && !parsed ? (
          <UnlockForm model={model} />
        ) : parsed ? (
          <ImportPreview model={model} />
        ) : (
          <SourceChoice model={model} />
        )}
      </main>
    </AppShell>
  );
}
