// Entry script of the quick-search window.
import { render } from 'preact';
import { Quick } from './Quick';
import { shellBus } from './quickBus';
import './quick.css';

const root = document.getElementById('root');
if (root) render(<Quick bus={shellBus} />, root);
