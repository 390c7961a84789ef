import { createHash } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { newClient, signUp } from '../testing/accounts';
import { authenticatorCode, startTestService, type TestService } from '../testing/testService';

const folder = mkdtempSync(join(tmpdir(), 'request-codes-'));
let service: TestService | undefined;
afterEach(async () => {
  await service?.close();
  service = undefined;
});

const sha256 = (text: string) => createHash('sha256').update(text).digest();

/** An owner who named a partner, and the partner's request for the vault. */
async function nomineeRequest(running: TestService, name: string) {
  const owner = await signUp(running, `${name}-owner@example.com`);
  const partner = {
    ...(await signUp(running, `${name}-partner@example.com`)),
    email: `${name}-partner@example.com`,
  };
  await owner.http.put('/api/emergency/nominee', {
    nomineeId: partner.id,
    sealedVmk: 'v1.sealed-for-partner',
    delayDays: 7,
  });
  const asked = await partner.http.post<{ code: string }>(
    `/api/emergency/nominations/${owner.id}/request`,
  );
  return { owner, partner, code: asked.code };
}

/** Every value of the request's row, as text. */
const rowText = (running: TestService, ownerId: string) =>
  JSON.stringify(
    running.db
      .prepare('SELECT * FROM emergency_requests WHERE owner_id = ?')
      .all(ownerId)
      .map((row) =>
        Object.values(row as object).map((value: unknown) =>
          Buffer.isBuffer(value) ? value.toString('latin1') : value,
        ),
      ),
  );

describe('emergency request codes', () => {
  it('are stored as their SHA-256, never as themselves, and still lead to the request', async () => {
    service = await startTestService(join(folder, 'new.sqlite'));
    const { owner, partner, code } = await nomineeRequest(service, 'ann');
    expect(rowText(service, owner.id)).not.toContain(code);
    const stored = service.db
      .prepare<[string], { code_hash: Buffer }>(
        'SELECT code_hash FROM emergency_requests WHERE owner_id = ?',
      )
      .get(owner.id)!;
    expect(stored.code_hash).toEqual(sha256(code));
    await expect(partner.http.get(`/api/emergency/r/${code.toLowerCase()}`)).resolves.toMatchObject(
      { code, state: 'waiting' },
    );
    // The partner reads the code back to claim the vault later.
    await expect(
      partner.http.get<{ nominations: { latest: { code: string } }[] }>(
        '/api/emergency/nominations',
      ),
    ).resolves.toMatchObject({ nominations: [{ latest: { code } }] });
  });

  it('kept in the clear by an earlier service are moved when the service starts', async () => {
    const path = join(folder, 'earlier.sqlite');
    service = await startTestService(path);
    const { owner, partner } = await nomineeRequest(service, 'bo');
    // The row as the earlier service wrote it.
    const earlier = 'ABCD-EFGH-JKLM-NPQR';
    service.db
      .prepare(
        'UPDATE emergency_requests SET code = ?, code_hash = NULL, code_sealed = NULL WHERE owner_id = ?',
      )
      .run(earlier, owner.id);
    await service.close();

    service = await startTestService(path);
    expect(rowText(service, owner.id)).not.toContain(earlier);
    const partnerAgain = newClient(service);
    service.advance(120_000);
    await partnerAgain.post('/api/login', { email: partner.email, authKey: partner.authKey });
    await partnerAgain.post('/api/login/totp', {
      code: authenticatorCode(partner.totpSecret, service.now()),
    });
    await expect(newClient(service).get(`/api/emergency/r/${earlier}`)).resolves.toMatchObject({
      code: earlier,
      state: 'waiting',
    });
    await expect(
      partnerAgain.get<{ nominations: { latest: { code: string } }[] }>(
        '/api/emergency/nominations',
      ),
    ).resolves.toMatchObject({ nominations: [{ latest: { code: earlier } }] });
  });
});

afterAll(() => rmSync(folder, { recursive: true, force: true }));
