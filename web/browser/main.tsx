// Entry script of the web build that the service offers to browsers: the App
// alone, talking to the page's own origin, with no host bridge and no desktop
// core.
import { render } from 'preact';
import { App } from '../app/App';
import '../styles.css';

const root = document.getElementById('root');
if (root) render(<App />, root);
