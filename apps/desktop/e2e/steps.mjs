// What a user does in the sidebar, as steps for the end-to-end tests and
// the benchmarks that drive the real program: projects and items made
// through the core, and the tree read back as it is drawn.

import { waitFor } from './webdriver.mjs';

export function requestItem(id, name, method = 'GET') {
  return {
    type: 'request',
    id,
    name,
    description: '',
    method,
    url: '',
    headers: [],
    body: { mode: 'none' },
    auth: { type: 'inherit' },
    scripts: { preRequest: '', test: '' },
    examples: [],
    tlsVerification: 'inherit',
  };
}

export function folderItem(id, name, items) {
  return { type: 'folder', id, name, description: '', auth: { type: 'inherit' }, scripts: { preRequest: '', test: '' }, items };
}

// A project made and saved through the core's own commands, as the page
// would; the page learns of it when it loads again (`reload`).
export function seedProject(app, name, items) {
  return app.session.executeAsync(
    `const invoke = window.__QUORVANE__.invoke;
     const project = await invoke('create_project', { name: args[0] });
     project.items = args[1];
     await invoke('save_project', { project });
     return project.id;`,
    name,
    items,
  );
}

// The page loaded again, as at a start, with the status bar back.
export async function reload(app) {
  await app.session.navigate('quorvane://localhost/');
  await app.status();
}

// The drawn tree items, one "level label" line each, in document order.
export function treeRows(app) {
  return app.session.execute(
    "return Array.from(document.querySelectorAll('[role=treeitem]')).map((e) => e.getAttribute('aria-level') + ' ' + e.getAttribute('aria-label'));",
  );
}

// Waits until the tree shows exactly these rows.
export function waitForTree(app, expected) {
  const want = JSON.stringify(expected);
  let last;
  return waitFor(`the tree ${want}`, async () => {
    last = await treeRows(app);
    return JSON.stringify(last) === want;
  }).then(
    () => expected,
    (error) => {
      throw new Error(`${error.message}; the tree shows ${JSON.stringify(last)}`);
    },
  );
}

export const treeItem = (app, label) => app.session.waitForElement(`[role=treeitem][aria-label="${label}"]`);
export const treeRow = (app, label) => app.session.waitForElement(`[role=treeitem][aria-label="${label}"] > .tree-row`);

// The context menu the page asked for last, once it has asked for `count`.
export function waitForContextMenu(app, count) {
  return waitFor(`context menu ${count}`, async () => {
    const menus = await app.menus();
    return menus.contextMenusShown >= count ? menus.context : null;
  });
}
