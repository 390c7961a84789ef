import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import type { PassFile } from '../protocol';

/** Both keys are locked with it, so one text can hold both. */
export const keyPassphrase = 'store pass phrase';

export interface PassFixtures {
  /** Armored private keys, each locked with its passphrase. */
  rsaKey: string;
  curveKey: string;
  /** A store for the RSA key whose "Work" folder was re-initialised to the curve key. */
  store: PassFile[];
  /** A store for the curve key only. */
  curveStore: PassFile[];
}

/** Every file under `folder`, by its path relative to it. */
function filesOf(folder: string, under = folder): PassFile[] {
  return readdirSync(under, { withFileTypes: true }).flatMap((entry) => {
    const path = join(under, entry.name);
    if (entry.isDirectory()) return filesOf(folder, path);
    return [{ path: relative(folder, path), bytes: new Uint8Array(readFileSync(path)) }];
  });
}

/**
 * Makes keys and stores with gpg and pass in `folder`, in a GNUPGHOME of its own (with its
 * own agent, stopped when done): nothing touches the user's keyring.
 */
export function makePassFixtures(folder: string): PassFixtures {
  const env = { ...process.env, GNUPGHOME: join(folder, 'gnupg') };
  try {
    return makeStores(folder, env);
  } finally {
    execFileSync('gpgconf', ['--kill', 'gpg-agent'], { env, stdio: 'ignore' });
  }
}

function makeStores(folder: string, env: NodeJS.ProcessEnv): PassFixtures {
  mkdirSync(env.GNUPGHOME!, { mode: 0o700 });
  const gpg = (passphrase: string, ...args: string[]) =>
    execFileSync(
      'gpg',
      ['--batch', '--pinentry-mode', 'loopback', '--passphrase', passphrase, ...args],
      {
        env,
        stdio: ['ignore', 'pipe', 'pipe'],
      },
    ).toString();
  gpg(
    keyPassphrase,
    '--quick-gen-key',
    'Rsa Store <rsa@example.com>',
    'rsa3072',
    'sign,encr',
    'never',
  );
  gpg(
    keyPassphrase,
    '--quick-gen-key',
    'Curve Store <curve@example.com>',
    'ed25519',
    'sign',
    'never',
  );
  const fingerprint = /^fpr:+([0-9A-F]+):/m.exec(
    gpg('', '--list-keys', '--with-colons', 'curve@example.com'),
  )![1]!;
  gpg(keyPassphrase, '--quick-add-key', fingerprint, 'cv25519', 'encr', 'never');

  const pass = (store: string, args: string[], input = '') =>
    execFileSync('pass', args, {
      env: { ...env, PASSWORD_STORE_DIR: join(folder, store) },
      input,
      stdio: ['pipe', 'pipe', 'pipe'],
    });
  const insert = (store: string, name: string, text: string) =>
    pass(store, ['insert', '-m', name], text);

  pass('store', ['init', 'rsa@example.com']);
  insert(
    'store',
    'Sites/mail',
    [
      'mail-pw',
      'username: sam',
      'UserName: second',
      'url: https://mail.example',
      'otpauth://totp/m?secret=AAAA',
      'OTPAUTH://totp/later?secret=BBBB',
      'https://alt.example/login',
      'PIN: 1234',
      '',
      'free text',
    ].join('\n'),
  );
  insert('store', 'github.com', 'gh-pw\n');
  insert('store', 'notes', 'notes-pw\nsome notes\n');
  pass('store', ['init', '-p', 'Work', 'curve@example.com']);
  insert('store', 'Work/vpn', 'vpn-pw\n');
  mkdirSync(join(folder, 'store', '.git', 'objects'), { recursive: true });
  copyFileSync(
    join(folder, 'store', 'notes.gpg'),
    join(folder, 'store', '.git', 'objects', 'copy.gpg'),
  );

  pass('curveStore', ['init', 'curve@example.com']);
  insert('curveStore', 'one', 'one-pw\n');
  insert('curveStore', 'two', 'two-pw\n');

  const exportKey = (who: string) => gpg(keyPassphrase, '--armor', '--export-secret-keys', who);
  return {
    rsaKey: exportKey('rsa@example.com'),
    curveKey: exportKey('curve@example.com'),
    store: filesOf(join(folder, 'store')),
    curveStore: filesOf(join(folder, 'curveStore')),
  };
}
