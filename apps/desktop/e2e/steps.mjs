// What a user does in the sidebar, as steps for the end-to-end tests and
// the benchmarks that drive the real program: projects and items made
// through the core (or, by the hundred thousand, straight into the store),
// and the tree read back as it is drawn.

import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { CORE_HOST, run } from './harness.mjs';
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

// The names of the projects and environments of storeWithProjects: they
// sort as they count.
export const projectName = (n) => `Project ${String(n).padStart(6, '0')}`;
export const environmentName = (n) => `Environment ${String(n).padStart(6, '0')}`;

// Time-ordered ids counted up from one moment, the projects' apart from
// the environments'; the first project's.
const idSql = (prefix) => `printf('${prefix}%04x-0000-7000-8000-%012x', i >> 16, i)`;
const FIRST_PROJECT = '01900000-0000-7000-8000-000000000000';
// Rows i from 0 to ?1 - 1.
const COUNTED = 'WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?1)';
const PROJECTS_SQL = `${COUNTED} INSERT INTO projects (id, doc, dirty) SELECT ${idSql('0190')}, json_object('id', ${idSql('0190')},
  'name', printf('Project %06d', i), 'description', '', 'variables', json('[]'), 'auth', json_object('type', 'inherit'),
  'scripts', json_object('preRequest', '', 'test', ''), 'items', json('[]')), 0 FROM n`;
const ENVIRONMENTS_SQL = `${COUNTED} INSERT INTO environments (id, doc, project_id, dirty) SELECT ${idSql('0191')}, json_object('id', ${idSql('0191')},
  'name', printf('Environment %06d', i), 'projectId', ?2, 'variables', json_array(json_object('key', 'k', 'value', printf('%d', i),
  'enabled', json('true'), 'secret', json('false'))), 'verifyTls', json('true')), ?2, 0 FROM n`;
const FILL = `
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
with db:
    db.execute(sys.argv[2], (int(sys.argv[3]),))
    db.execute(sys.argv[4], (int(sys.argv[5]), sys.argv[6]))`;

// A store as a program that has never started finds it: `projects`
// projects (projectName), the first of them (the smallest id, which a
// first start selects) with `environments` environments (environmentName)
// of one variable each. The core's host makes the store, then one
// transaction of SQL fills it: a second for 100,000 of each, where the
// core's commands would take minutes.
export async function storeWithProjects(dirs, { projects, environments }) {
  await new Promise((resolve, reject) => {
    // With its input at its end, the host opens the store and ends.
    const host = spawn(CORE_HOST, [dirs.app], { stdio: ['ignore', 'ignore', 'inherit'] });
    host.on('error', reject);
    host.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`the core host ended with ${code}`))));
  });
  const db = join(dirs.app, 'quorvane.db');
  await run('python3', ['-c', FILL, db, PROJECTS_SQL, String(projects), ENVIRONMENTS_SQL, String(environments), FIRST_PROJECT]);
}
