// The web application's root component.
export function App() {
  return <main class="app" />;
}
