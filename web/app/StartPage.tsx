/** The first account fetch failed: its sentence and a way to ask again. */
export function StartProblem({ sentence, onRetry }: { sentence: string; onRetry(): void }) {
  return (
    <main class="start-page">
      <p role="alert">{sentence}</p>
      <button type="button" onClick={onRetry}>
        Try again
      </button>
    </main>
  );
}

/** What shows while the account or a screen's module is on its way. */
export function Loading() {
  return (
    <main class="start-page">
      <p role="status">Loading…</p>
    </main>
  );
}
