import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
// The theme store writes the stored theme to the document root when it is
// created, before the first render.
import { useProjectsStore } from './state';
import { detectPlatform, pressesAfterTyping } from './toolkit';
import { Shell } from './features/shell';
import './styles/index.css';

detectPlatform();
// Every press of the page acts once the keys typed before it are in.
pressesAfterTyping();
// The first view waits for the projects: they are asked for before it is
// drawn, not after (the shell asks again once it is there, which waits for
// this).
void useProjectsStore.getState().loadAtStart();
const root = document.getElementById('root');
if (!root) throw new Error('index.html is missing the #root element');
createRoot(root).render(
  <StrictMode>
    <Shell />
  </StrictMode>,
);
