import { checkingLine } from './screenTexts';
import type { ImportScreenModel } from './useImportScreen';

/** What opening a file is doing: reading it, then checking it against the vaults. */
export function OpeningStatus({ model, reading }: { model: ImportScreenModel; reading: boolean }) {
  if (!model.busy || (!reading && !model.checking)) return null;
  return (
    <p class="progress-line" role="status">
      {model.checking ? checkingLine(model.checking.n, model.checking.of) : 'Opening…'}
    </p>
  );
}
