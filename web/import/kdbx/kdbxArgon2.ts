import type { Argon2Function } from '../readerKit/argon2';
import { ImportError } from '../readerKit/importError';

/** The most a database may ask of the key derivation. */
export const kdbxArgon2Limits = { memoryKiB: 1_048_576, iterations: 100, parallelism: 16 };

/** The reader's names for the two Argon2 variants, and the one version this derivation does. */
const argon2dType = 0;
const argon2idType = 2;
const argon2Version13 = 0x13;

const tooDemanding = () =>
  new ImportError(
    'unsupported',
    'The database asks for more memory or time than this device can give',
  );

/**
 * The KeePass reader's Argon2 function over `derive`, in the reader's calling convention
 * (memory in KiB). Limits and version are checked before anything is derived; a version this
 * derivation cannot do is "unsupported", never a wrong password.
 */
export function kdbxArgon2(derive: Argon2Function) {
  return async (
    password: ArrayBuffer,
    salt: ArrayBuffer,
    memoryKiB: number,
    iterations: number,
    hashLength: number,
    parallelism: number,
    type: number,
    version: number,
  ): Promise<ArrayBuffer> => {
    if (
      memoryKiB > kdbxArgon2Limits.memoryKiB ||
      iterations > kdbxArgon2Limits.iterations ||
      parallelism > kdbxArgon2Limits.parallelism
    ) {
      throw tooDemanding();
    }
    if (version !== argon2Version13) {
      throw new ImportError(
        'unsupported',
        `This database uses something that cannot be opened here (Argon2 version ${version.toString(16)})`,
      );
    }
    if (type !== argon2dType && type !== argon2idType) {
      throw new ImportError('unsupported', 'This database uses an unknown Argon2 variant');
    }
    const key = await derive({
      variant: type === argon2dType ? 'argon2d' : 'argon2id',
      password: new Uint8Array(password),
      salt: new Uint8Array(salt),
      iterations,
      memoryKiB,
      parallelism,
      hashLength,
    });
    return key.slice().buffer;
  };
}
