// The project switcher and the environment selector over stores of many
// projects and environments, as steps for the end-to-end tests and the
// benchmark of long lists: the store made straight on the disk, the start
// timed to the window showing it, and each select's list opened by a real
// click and picked from by real keys, timed.

import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { CORE_HOST, launch, run } from './harness.mjs';
import { clickAt } from './suiteSteps.mjs';
import { waitFor } from './webdriver.mjs';

// The names of the projects and environments of storeWithProjects: they
// sort as they count.
export const projectName = (n) => `Project ${String(n).padStart(6, '0')}`;
export const environmentName = (n) => `Environment ${String(n).padStart(6, '0')}`;

// Time-ordered ids counted up from one moment, the projects' apart from
// the environments' (projectId below).
const idSql = (prefix) => `printf('${prefix}%04x-0000-7000-8000-%012x', i >> 16, i)`;
// Rows i from 0 to ?1 - 1.
const COUNTED = 'WITH RECURSIVE n(i) AS (SELECT 0 WHERE ?1 > 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?1)';
const PROJECTS_SQL = `${COUNTED} INSERT INTO projects (id, doc, dirty) SELECT ${idSql('0190')}, json_object('id', ${idSql('0190')},
  'name', printf('Project %06d', i), 'description', '', 'variables', json('[]'), 'auth', json_object('type', 'inherit'),
  'scripts', json_object('preRequest', '', 'test', ''), 'items', json('[]')), 0 FROM n`;
const ENVIRONMENTS_SQL = `${COUNTED} INSERT INTO environments (id, doc, project_id, dirty) SELECT ${idSql('0191')}, json_object('id', ${idSql('0191')},
  'name', printf('Environment %06d', i), 'projectId', ?2, 'variables', json_array(json_object('key', 'k', 'value', printf('%d', i),
  'enabled', json('true'), 'secret', json('false'))), 'verifyTls', json('true')), ?2, 0 FROM n`;
const FILL = `
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
with db:
    db.execute(sys.argv[2], (int(sys.argv[3]),))
    db.execute(sys.argv[4], (int(sys.argv[5]), sys.argv[6]))
    folders = json.loads(sys.argv[8])
    for id, items in json.loads(sys.argv[7]).items():
        items += [{'type': 'folder', 'id': f'0192{i >> 16:04x}-0000-7000-8000-{i:012x}', 'name': f'Folder {i + 1:06d}', 'description': '',
                   'auth': {'type': 'inherit'}, 'scripts': {'preRequest': '', 'test': ''}, 'items': []} for i in range(folders.get(id, 0))]
        db.execute("UPDATE projects SET doc = json_set(doc, '$.items', json(?2)) WHERE id = ?1", (id, json.dumps(items)))`;

// The id of project n of storeWithProjects, as its SQL makes it.
export const projectId = (n) => `0190${(n >> 16).toString(16).padStart(4, '0')}-0000-7000-8000-${n.toString(16).padStart(12, '0')}`;

// A store as a program that has never started finds it: `projects`
// projects (projectName), the first of them (the smallest id, which a
// first start selects) with `environments` environments (environmentName)
// of one variable each, and the items of `items` ({n: items}) in project n
// (none in the others), followed by `folders[n]` empty folders named
// "Folder 000001" on. The core's host makes the store, then one
// transaction of SQL fills it: a second for 100,000 of each, where the
// core's commands would take minutes.
export async function storeWithProjects(dirs, { projects, environments, items = {}, folders = {} }) {
  await new Promise((resolve, reject) => {
    // With its input at its end, the host opens the store and ends.
    const host = spawn(CORE_HOST, [dirs.app], { stdio: ['ignore', 'ignore', 'inherit'] });
    host.on('error', reject);
    host.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`the core host ended with ${code}`))));
  });
  const db = join(dirs.app, 'quorvane.db');
  const ids = (table) => Object.fromEntries(Object.entries(table).map(([n, value]) => [projectId(Number(n)), value]));
  const byId = ids({ ...Object.fromEntries(Object.keys(folders).map((n) => [n, []])), ...items });
  await run('python3', ['-c', FILL, db, PROJECTS_SQL, String(projects), ENVIRONMENTS_SQL, String(environments), projectId(0), JSON.stringify(byId), JSON.stringify(ids(folders))]);
}

export const SWITCHER = '[aria-label="Project"]';
export const SELECTOR = '[aria-label="Environment"]';

// The window started: the status bar with the core's answer, the first
// project selected and its environments in the selector (the engine's
// select of them all, or the page's own button once there are many).
const STARTED = `
  const [project, environments] = arguments;
  const selector = document.querySelector('${SELECTOR}');
  return !!document.querySelector('.shell-status-info') &&
    document.querySelector('.project-switcher-label')?.textContent === project &&
    !!selector && (selector.tagName === 'SELECT' ? selector.options.length === environments + 2 : environments > 1000);`;

// The program started on the store of `dirs` (from storeWithProjects with
// `count` environments), and the ms from its launch to the window showing
// the store.
export async function startOn(display, name, dirs, count) {
  const began = Date.now();
  const app = await launch(display, name, { keepDirs: dirs });
  try {
    await waitFor('the window started', () => app.session.execute(STARTED, projectName(0), count), { timeoutMs: 180000 });
  } catch (error) {
    await app.close().catch(() => {});
    throw error;
  }
  return { app, start: Date.now() - began };
}

// A select's list is open: the engine's own takes the input from the
// window, the page's own is a list that has the focus.
export const LIST_OPEN = "return !document.hasFocus() || document.activeElement?.getAttribute('role') === 'listbox';";

// A real click on the select, timed from the press to its list open, and
// the longest round trip into the page meanwhile (`timeoutMs` for a list
// known to hold the window for longer than a wait's usual limit).
export async function openList(app, css, { timeoutMs } = {}) {
  const pressed = await clickAt(app, css);
  let longestTrip = 0;
  await waitFor(
    `the list of ${css} open`,
    async () => {
      const start = Date.now();
      const open = await app.session.execute(LIST_OPEN);
      longestTrip = Math.max(longestTrip, Date.now() - start);
      return open;
    },
    { timeoutMs },
  );
  return { open: Date.now() - pressed, longestTrip };
}

// Real keys into the open list, ending with Return, timed from the first
// to the page showing the pick (`shown` with `args` true in the page).
export async function pickFromKeys(app, keys, shown, ...args) {
  const pressed = Date.now();
  await run('xdotool', ['key', ...keys, 'Return'], { env: { ...process.env, DISPLAY: app.display } });
  await waitFor(`the pick after ${keys.join(' ')}`, () => app.session.execute(shown, ...args));
  return Date.now() - pressed;
}

// The last environment picked in the selector ("Manage environments…" is
// below it), then the last project in the switcher ("New project…" and
// "Import…" are below it), each list opened by a click: the ms of each,
// given to `note` as it is measured, and the longest round trips into the
// page while each list opened.
export async function pickLastEntries(app, count, note = () => {}) {
  const figures = {};
  const noted = (key, ms) => {
    figures[key] = ms;
    note(key, ms);
  };
  const selector = await openList(app, SELECTOR);
  noted('selectorOpen', selector.open);
  noted(
    'selectorPick',
    await pickFromKeys(
      app,
      ['End', 'Up'],
      "return document.querySelector('.shell-status-environment')?.textContent === arguments[0];",
      `${environmentName(count - 1)} · 1 variable`,
    ),
  );
  const switcher = await openList(app, SWITCHER);
  noted('switcherOpen', switcher.open);
  noted(
    'switcherPick',
    await pickFromKeys(app, ['End', 'Up', 'Up'], "return document.querySelector('.project-switcher-label')?.textContent === arguments[0];", projectName(count - 1)),
  );
  return { figures, trips: { selector: selector.longestTrip, switcher: switcher.longestTrip } };
}
