// The page side of benchmarks that run in the app's main page.

/**
 * Stops the WebGL scene the host page may be animating behind the sign-in
 * card: the screens measured show none, so its frames are not theirs.
 * Resolves once each scene had its context taken away.
 */
export async function stopHostScene(): Promise<void> {
  const lost = [...document.querySelectorAll('canvas')].map((canvas) => {
    const gl = canvas.getContext('webgl2') ?? canvas.getContext('webgl');
    const extension = gl?.getExtension('WEBGL_lose_context');
    if (!extension) return Promise.resolve();
    const gone = new Promise<void>((done) =>
      canvas.addEventListener('webglcontextlost', () => done(), { once: true }),
    );
    extension.loseContext();
    return gone;
  });
  await Promise.all(lost);
}
