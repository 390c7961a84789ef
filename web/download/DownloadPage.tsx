export function DownloadPage() {
  return (
    <main class="plain-page">
      <h1>Get the apps</h1>
    </main>
  );
}
