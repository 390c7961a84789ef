import { Link } from '../../pageKit/router';
import { Button } from '../../ui/Button';
import { deleteExportAdvice, doneSentence } from './screenTexts';
import type { ImportScreenModel } from './useImportScreen';

/** What the import wrote, and the reminder to delete the export. */
export function ImportDone({ model }: { model: ImportScreenModel }) {
  return (
    <section class="import-card" aria-label="Imported">
      <p role="status">{doneSentence(model.done!)}</p>
      <p>{deleteExportAdvice}</p>
      <div class="button-row">
        <Link to="/passwords" class="button button-primary">
          Go to Passwords
        </Link>
        <Button type="button" onClick={model.reset}>
          Import another
        </Button>
      </div>
    </section>
  );
}
