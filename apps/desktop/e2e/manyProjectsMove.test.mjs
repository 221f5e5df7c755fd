// A store of 100,000 projects beside one of 100: a right click on a
// request of the first project opens its menu within 3× (plus 100 ms) of
// the same with 100, and "Move to › Another project…" opens the sheet
// that moves the request into a folder of the last project, picked from
// all of them: the request is gone from the first project and in the
// last, and its tab follows it. The sheet passes the view checks in both
// palettes. A project of 100,000 folders beside one of 100: the menu opens
// as soon, and "Move to › Choose folder…" opens the sheet that moves the
// request into the last of them.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { checkView } from './checks.mjs';
import { freshDirs, useDisplay } from './harness.mjs';
import { openList, pickFromKeys, projectId, projectName, startOn, storeWithProjects, SWITCHER } from './projectListSteps.mjs';
import { folderItem, requestItem, treeRow, waitForTree } from './steps.mjs';
import { clickAt } from './suiteSteps.mjs';
import { waitFor } from './webdriver.mjs';

const display = useDisplay();

const FEW = 100;
const MANY = 100000;
const LOGIN = requestItem('018f0000-0000-7000-8000-000000000001', 'Login');
const INBOX = folderItem('018f0000-0000-7000-8000-000000000002', 'Inbox', []);
const TAB = '[role=tab][aria-label="GET Login"]';
const INTO_PROJECT = '[aria-label="Into project"]';
const INTO_FOLDER = 'select[aria-label="Into folder"]';

// The program started on `count` projects: Login in the first (the one
// selected), the folder Inbox in the last; Login open in a tab. With
// `folders`, two projects: Login and that many folders in the first.
async function startWith(count, { folders = 0 } = {}) {
  const name = folders > 0 ? `move-folders-${folders}` : `move-item-${count}`;
  const dirs = freshDirs(name);
  await storeWithProjects(dirs, { projects: count, environments: 1, items: { 0: [LOGIN], [count - 1]: [INBOX] }, folders: { 0: folders } });
  const { app } = await startOn(display(), name, dirs, 1);
  await (await treeRow(app, 'GET Login')).click();
  await app.session.waitForElement(TAB);
  return app;
}

// The quickest of three right clicks on Login, each from the press to the
// shell holding the menu the page built for it.
async function itemMenuOpens(app) {
  const row = await treeRow(app, 'GET Login');
  let quickest = Infinity;
  for (let i = 0; i < 3; ++i) {
    const before = (await app.menus()).contextMenusShown;
    const pressed = await clickAt(app, row, 3);
    await waitFor('the item menu', async () => (await app.menus()).contextMenusShown > before);
    quickest = Math.min(quickest, Date.now() - pressed);
  }
  return quickest;
}

// Login moved through the sheet into Inbox of the last project: the
// project by a real click and keys in its windowed list, the folder by a
// key in its select, then "Move".
async function moveThroughSheet(app, count) {
  await app.pickMenu(['Move to', 'Another project…'], 'context');
  const title = await waitFor('the sheet', () => app.session.execute("return document.querySelector('dialog.sheet[open] h2')?.textContent ?? null;"));
  assert.equal(title, 'Move “Login” to another project');
  await openList(app, INTO_PROJECT);
  await pickFromKeys(app, ['End'], `return document.querySelector('${INTO_PROJECT}').textContent === arguments[0];`, projectName(count - 1));
  await waitFor('the last project’s folders', () =>
    app.session.execute(`const s = document.querySelector('${INTO_FOLDER}'); return !!s && !s.disabled && s.options.length === 2;`),
  );
  await app.session.execute(`document.querySelector('${INTO_FOLDER}').focus(); return null;`);
  await app.pressKeys('Down');
  await waitFor('Inbox chosen', () => app.session.execute(`return document.querySelector('${INTO_FOLDER}').value === arguments[0];`, INBOX.id));
  await checkView(app, 'move-item-sheet');
  await clickAt(app, 'dialog.sheet .sheet-actions .primary');
  // The tree shows the move at once; the sheet closes once it is saved.
  await waitForTree(app, []);
  await waitFor('the sheet closed', () => app.session.execute("return document.querySelector('dialog.sheet') === null;"));
}

// The two projects as the core stores them: the names at their roots and,
// for a folder, inside it.
async function stored(app, count) {
  const shown = await app.session.executeAsync(
    `const invoke = window.__QUORVANE__.invoke;
     const projects = await Promise.all(args.map((id) => invoke('get_project', { id })));
     return JSON.stringify(projects.map((p) => p.items.map((i) => (i.items ? [i.name, i.items.map((j) => j.name)] : i.name))));`,
    projectId(0),
    projectId(count - 1),
  );
  return JSON.parse(shown);
}

test('with 100,000 projects a tree item’s menu opens about as soon as with 100, and its sheet moves the item into another project', async () => {
  const few = await startWith(FEW);
  let fewMs;
  try {
    fewMs = await itemMenuOpens(few);
  } finally {
    await few.close();
  }

  const app = await startWith(MANY);
  let failed = true;
  try {
    const manyMs = await itemMenuOpens(app);
    console.log(`item menu: ${manyMs} ms at ${MANY} projects against ${fewMs} ms at ${FEW}`);
    assert.ok(manyMs <= 3 * fewMs + 100, `the item menu at ${MANY} projects within 3× (+100 ms) of ${FEW}: ${manyMs} ms against ${fewMs} ms`);

    await moveThroughSheet(app, MANY);
    assert.deepEqual(await stored(app, MANY), [[], [['Inbox', ['Login']]]]);
    // The tab went with the request: it shows with the last project.
    assert.equal(await app.session.execute(`return document.querySelector('${TAB}') === null;`), true);
    await openList(app, SWITCHER);
    await pickFromKeys(app, ['End', 'Up', 'Up'], "return document.querySelector('.project-switcher-label')?.textContent === arguments[0];", projectName(MANY - 1));
    await waitForTree(app, ['1 Inbox', '2 GET Login']);
    await app.session.waitForElement(TAB);
    failed = false;
  } finally {
    if (failed) await app.saveScreenshot('failed-many-projects-move.png').catch(() => {});
    await app.close();
  }
});

test('with 100,000 folders in its project a tree item’s menu opens about as soon as with 100, and its sheet moves the item into the last', async () => {
  const few = await startWith(2, { folders: FEW });
  let fewMs;
  try {
    fewMs = await itemMenuOpens(few);
  } finally {
    await few.close();
  }

  const app = await startWith(2, { folders: MANY });
  let failed = true;
  try {
    const manyMs = await itemMenuOpens(app);
    console.log(`item menu: ${manyMs} ms at ${MANY} folders against ${fewMs} ms at ${FEW}`);
    assert.ok(manyMs <= 3 * fewMs + 100, `the item menu at ${MANY} folders within 3× (+100 ms) of ${FEW}: ${manyMs} ms against ${fewMs} ms`);
    await app.pickMenu(['Move to', 'Choose folder…'], 'context');
    const title = await waitFor('the sheet', () => app.session.execute("return document.querySelector('dialog.sheet[open] h2')?.textContent ?? null;"));
    assert.equal(title, 'Move “Login” to a folder');
    const last = `Folder ${String(MANY).padStart(6, '0')}`;
    await openList(app, '[aria-label="Into folder"]');
    await pickFromKeys(app, ['End'], 'return document.querySelector(\'[aria-label="Into folder"]\').textContent === arguments[0];', last);
    await clickAt(app, 'dialog.sheet .sheet-actions .primary');
    await waitFor('the sheet closed', () => app.session.execute("return document.querySelector('dialog.sheet') === null;"));
    const into = await waitFor('Login in the last folder', async () => {
      const items = JSON.parse(await app.session.executeAsync("const p = await window.__QUORVANE__.invoke('get_project', { id: args[0] }); return JSON.stringify(p.items.slice(-1));", projectId(0)));
      return items[0]?.items.length > 0 ? items[0] : null;
    });
    assert.deepEqual([into.name, into.items.map((i) => i.name)], [last, ['Login']]);
    failed = false;
  } finally {
    if (failed) await app.saveScreenshot('failed-many-folders-move.png').catch(() => {});
    await app.close();
  }
});
