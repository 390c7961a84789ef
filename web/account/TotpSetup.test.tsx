// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { button, field, mount, pageText, submit, type, unmountAll } from '../ui/testing';
import { TotpSetup } from './TotpSetup';

afterEach(unmountAll);

const URI = 'otpauth://totp/Tessalock:ann%40example.com?secret=JBSWY3DPEHPK3PXP&issuer=Tessalock';

describe('the authenticator set-up form', () => {
  it('shows the QR code 160 wide with its label, and the key as text', async () => {
    const page = await mount(
      <TotpSetup secret="JBSWY3DPEHPK3PXP" uri={URI} busy={false} onCode={() => {}} />,
    );
    const qr = page.querySelector('svg')!;
    expect(qr.getAttribute('width')).toBe('160');
    expect(qr.getAttribute('aria-label')).toBe(
      'Authenticator QR code. The secret is also shown as text below it.',
    );
    expect(pageText(page)).toContain(
      'Scan this with an authenticator app (Google Authenticator, Microsoft Authenticator, 1Password, …). You will need a code from it every time you sign in.',
    );
    expect(page.querySelector('code')!.textContent).toBe('JBSWY3DPEHPK3PXP');
    const code = field(page, '6-digit code from the app');
    expect(code.getAttribute('pattern')).toBe('\\s*\\d{3}\\s*\\d{3}\\s*');
    expect(code.getAttribute('inputmode')).toBe('numeric');
    expect(code.getAttribute('autocomplete')).toBe('one-time-code');
  });

  it('passes the code without its spaces, and disables Confirm while busy', async () => {
    const codes: string[] = [];
    const page = await mount(
      <TotpSetup secret="S" uri={URI} busy={false} onCode={(code) => codes.push(code)} />,
    );
    await type(field(page, '6-digit code from the app'), ' 123 456 ');
    await submit(button(page, 'Confirm'));
    expect(codes).toEqual(['123456']);
    const busy = await mount(<TotpSetup secret="S" uri={URI} busy onCode={() => {}} />);
    expect(button(busy, 'Confirm').disabled).toBe(true);
  });
});
