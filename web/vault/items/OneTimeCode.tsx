import { useEffect, useState } from 'preact/hooks';
import { totpCode } from '../../core/otp';
import { Button } from '../../ui/Button';

/** A code read more easily: its first three digits, a space, the rest. */
export const spacedCode = (code: string) => `${code.slice(0, 3)} ${code.slice(3)}`;

function current(secret: string) {
  try {
    return totpCode(secret);
  } catch {
    return null;
  }
}

/** The code of a stored secret, refreshed every second. */
export function OneTimeCode({ secret, onCopy }: { secret: string; onCopy(code: string): void }) {
  const [, setTick] = useState(0);
  useEffect(() => {
    const timer = setInterval(() => setTick((tick) => tick + 1), 1000);
    return () => clearInterval(timer);
  }, []);
  const now = current(secret);
  if (!now) return <p>The stored secret is not valid.</p>;
  return (
    <p class="one-time-code">
      <span class="code">{spacedCode(now.code)}</span> <span>{now.remaining}s</span>{' '}
      <Button type="button" onClick={() => onCopy(now.code)}>
        Copy
      </Button>
    </p>
  );
}
