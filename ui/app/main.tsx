import '../styles/index.css';
import { bootPage } from './boot';

const root = document.getElementById('root');
if (!root) {
  throw new Error('start page has no #root element');
}

// Rendering replaces the splash and the help note inside #root.
void bootPage(root, () => import('./start'));
