import { useEffect, useState } from 'preact/hooks';
import type { AppContextValue } from '../pageKit/AppContext';
import { errorMessage } from '../core/errors';

type PasswordsClient = Awaited<ReturnType<AppContextValue['passwords']>>;

/**
 * The session's passwords-module client once it has opened, or the sentence
 * of why it could not open. A screen left before the client opens ignores
 * the late answer.
 */
export function useOpenedPasswords(app: AppContextValue): {
  client: PasswordsClient | null;
  opening: string | null;
} {
  const [client, setClient] = useState<PasswordsClient | null>(null);
  const [opening, setOpening] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    app.passwords().then(
      (opened) => {
        if (!live) return;
        setClient(opened);
        setOpening(null);
      },
      (failure: unknown) => live && setOpening(errorMessage(failure, app)),
    );
    return () => {
      live = false;
    };
  }, [app.passwords]);
  return { client, opening };
}
