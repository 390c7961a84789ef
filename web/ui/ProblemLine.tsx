/** The problem of a form, above it; nothing while there is none. */
export function ProblemLine({ problem }: { problem: string | null }) {
  if (!problem) return null;
  return (
    <p class="problem-line" role="alert">
      {problem}
    </p>
  );
}
