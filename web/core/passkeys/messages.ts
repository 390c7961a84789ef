const sentences: Record<string, string> = {
  NotAllowedError:
    'That was cancelled, or it timed out. Try again and complete the prompt on your device.',
  InvalidStateError: 'That passkey is already on this account.',
  SecurityError:
    'This page is not on the address passkeys are set up for, so your browser refused.',
  NotSupportedError: 'This device cannot make the kind of passkey Tessalock asks for.',
};

/** The sentence for a failure of the browser's passkey prompt, known by its name. */
export function passkeyErrorMessage(failure: unknown): string {
  const name =
    failure && typeof failure === 'object' && 'name' in failure ? String(failure.name) : '';
  return sentences[name] ?? 'That did not work. Please try again.';
}
