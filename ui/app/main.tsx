import { createRoot } from 'react-dom/client';
import '../styles/index.css';
import { App } from './App';

const root = document.getElementById('root');
if (!root) {
  throw new Error('start page has no #root element');
}

// Rendering replaces the splash and the help note inside #root.
createRoot(root).render(<App />);
