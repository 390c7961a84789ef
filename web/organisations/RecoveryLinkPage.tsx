export function RecoveryLinkPage(_props: { token: string }) {
  return (
    <main class="plain-page">
      <h1>Recover your account</h1>
    </main>
  );
}
