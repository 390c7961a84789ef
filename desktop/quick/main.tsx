import { render } from 'preact';

function Quick() {
  return <main class="quick" />;
}

const root = document.getElementById('root');
if (root) render(<Quick />, root);
