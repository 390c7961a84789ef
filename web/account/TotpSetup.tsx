import { useState } from 'preact/hooks';
import { Button } from '../ui/Button';
import { QrCode } from '../ui/QrCode';
import { TextField } from '../ui/TextField';
import { withoutSpaces } from './codes';

export interface TotpSetupProps {
  secret: string;
  uri: string;
  busy: boolean;
  onCode(code: string): void;
}

/** Setting up the authenticator app: the QR code, the key as text, and the first code. */
export function TotpSetup({ secret, uri, busy, onCode }: TotpSetupProps) {
  const [code, setCode] = useState('');
  return (
    <form
      class="totp-setup"
      onSubmit={(event) => {
        event.preventDefault();
        onCode(withoutSpaces(code));
      }}
    >
      <p>
        Scan this with an authenticator app (Google Authenticator, Microsoft Authenticator,
        1Password, …). You will need a code from it every time you sign in.
      </p>
      <div class="totp-qr">
        <QrCode
          text={uri}
          size={160}
          label="Authenticator QR code. The secret is also shown as text below it."
        />
      </div>
      <p class="totp-key">
        Can't scan? Enter this key: <code>{secret}</code>
      </p>
      <TextField
        label="6-digit code from the app"
        value={code}
        onValue={setCode}
        inputMode="numeric"
        autocomplete="one-time-code"
        required
        pattern="\s*\d{3}\s*\d{3}\s*"
      />
      <Button variant="primary" disabled={busy} busy={busy}>
        Confirm
      </Button>
    </form>
  );
}
