// A project built in the sidebar by mouse and keyboard, kept by the real
// core in its SQLite file, and shown the same by the next start; there the
// switcher follows picks by mouse and keys as projects arrive around them.

import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { endGroup, freshDirs, launch, run, useDisplay } from './harness.mjs';
import { invoke } from './requestSteps.mjs';
import { treeItem, treeRow, waitForContextMenu, waitForTree } from './steps.mjs';
import { Keys, waitFor } from './webdriver.mjs';

const display = useDisplay();

// The project's items as the store holds them: "name" for a request,
// "name[...]" for a folder.
async function storedTree(db) {
  const script = `
import json, sqlite3, sys
def shape(items):
    return ' '.join(i['name'] + ('[' + shape(i['items']) + ']' if i['type'] == 'folder' else '') for i in items)
rows = sqlite3.connect(sys.argv[1]).execute('SELECT doc FROM projects').fetchall()
print(json.dumps([[json.loads(d)['name'], shape(json.loads(d)['items'])] for (d,) in rows]))`;
  const { stdout } = await run('python3', ['-c', script, db]);
  return JSON.parse(stdout);
}

// The selected row's rename field, filled in and ended with Enter.
async function renameSelected(app, oldName, newName) {
  await app.session.keys(Keys.F2);
  const field = await app.session.waitForElement(`input[aria-label="New name for ${oldName}"]`);
  await field.type(newName + Keys.Enter);
}

async function pickInContextMenu(app, count, path) {
  await waitForContextMenu(app, count);
  await app.pickMenu(path, 'context');
}

const SWITCHER = 'select[aria-label="Project"]';
const switcherOptions = (app) => app.session.execute('return Array.from(document.querySelector(arguments[0]).options, (o) => o.textContent);', SWITCHER);

// A project made meanwhile elsewhere, as a sync brings it: the page lists
// the projects again.
async function projectArrives(app, name) {
  await invoke(app, 'create_project', { name });
  await app.emit('sync://changed', null);
  await waitFor(`${name} in the switcher`, async () => (await switcherOptions(app)).includes(name));
}

const noAlerts = (app) => app.session.execute("return Array.from(document.querySelectorAll('[role=alert]')).map((e) => e.textContent);");

test('a project built in the sidebar is read back the same from the store after a restart, where the switcher follows picks as projects arrive', async () => {
  const dirs = freshDirs('projects');
  const first = await launch(display(), 'projects', { keepDirs: dirs });
  const expected = ['1 Auth', '2 GET Login', '1 Users', '2 GET List users', '2 GET Health'];
  try {
    const app = first;
    await app.status();
    // Signed out and local only, though the server commands are not there.
    assert.deepEqual(await noAlerts(app), []);
    await app.session.waitForElement('button.account-menu-button');
    assert.equal(await app.session.execute('return document.documentElement.dataset.theme;'), 'dark');
    await app.session.waitForElement('button[aria-label="Switch to light theme"]');

    await (await app.session.waitForElement('section[aria-label="No projects"] button.primary')).click();
    await (await app.session.waitForElement('input[aria-label="Project name"]')).type('Shop' + Keys.Enter);
    await waitFor('the new project to be selected', () =>
      app.session.execute("return document.querySelector('select[aria-label=\"Project\"]')?.selectedOptions[0]?.textContent === 'Shop';"),
    );

    // A folder from the "Project actions" button, one from the tree's empty
    // space, each named in place from the keyboard.
    await (await app.session.find('button[aria-label="Project actions"]')).click();
    await pickInContextMenu(app, 1, ['New folder']);
    await (await treeRow(app, 'New folder')).click();
    await renameSelected(app, 'New folder', 'Auth');
    await waitForTree(app, ['1 Auth']);
    await app.clickWithMouse(await app.session.find('.tree-body'), 3);
    await pickInContextMenu(app, 2, ['New folder']);
    await (await treeRow(app, 'New folder')).click();
    await renameSelected(app, 'New folder', 'Users');
    await waitForTree(app, ['1 Auth', '1 Users']);

    // A request at the root from File › New request by its accelerator, one
    // from a folder's context menu, one from the menu key of a folder item.
    await app.pressKeys('ctrl+n');
    await app.session.waitForElement('[role=tab][aria-label="GET New request"]');
    await (await treeRow(app, 'GET New request')).click();
    await renameSelected(app, 'New request', 'Health');
    await app.clickWithMouse(await treeRow(app, 'Auth'), 3);
    await pickInContextMenu(app, 3, ['New request']);
    await (await treeRow(app, 'GET New request')).click();
    await renameSelected(app, 'New request', 'Login');
    await (await treeRow(app, 'Users')).click();
    await app.session.keys(Keys.Shift, Keys.F10);
    await pickInContextMenu(app, 4, ['New request']);
    await (await treeRow(app, 'GET New request')).click();
    await renameSelected(app, 'New request', 'List users');
    await waitForTree(app, ['1 Auth', '2 GET Login', '1 Users', '2 GET List users', '1 GET Health']);
    // Renaming from the tree renames the open tab and leaves it clean.
    await app.session.waitForElement('[role=tab][aria-label="GET Health"]');

    // Health dragged onto the middle of Users, by a real mouse.
    await app.dragWithMouse(await treeRow(app, 'GET Health'), await treeRow(app, 'Users'));
    await waitForTree(app, expected);
    assert.deepEqual(await noAlerts(app), []);
  } finally {
    await first.session.delete().catch(() => {});
    await waitFor('the first program to end', () => !first.pid, { timeoutMs: 10000 }).catch(() => {});
    endGroup(first.driver);
  }

  assert.deepEqual(await storedTree(join(dirs.app, 'quorvane.db')), [['Shop', 'Auth[Login] Users[List users Health]']]);

  const second = await launch(display(), 'projects', { keepDirs: dirs });
  try {
    await second.status();
    await treeItem(second, 'GET Health');
    await waitForTree(second, expected);
    // Tabs live in memory only.
    assert.deepEqual(await second.session.execute("return document.querySelectorAll('[role=tab]').length;"), 0);

    // Tools picked from the switcher's list (opened by the mouse, walked
    // by keys), then Mail arriving above both: the arrow up picks Shop, now
    // at the place Tools was picked at, and shows it.
    const app = second;
    await projectArrives(app, 'Tools');
    await app.clickWithMouse(await app.session.find(SWITCHER));
    await waitFor('the switcher’s list open', () => app.session.execute('return !document.hasFocus();'));
    await app.pressKeys('Down', { focus: false });
    await app.pressKeys('Return', { focus: false });
    await app.session.waitForText('.project-switcher-label', 'Tools');
    await waitForTree(app, []);
    await projectArrives(app, 'Mail');
    assert.deepEqual(await switcherOptions(app), ['Mail', 'Shop', 'Tools', 'New project…', 'Import…']);
    await waitFor('the switcher focused in the window', () =>
      app.session.execute('return document.hasFocus() && document.activeElement === document.querySelector(arguments[0]);', SWITCHER),
    );
    await app.pressKeys('Up', { focus: false });
    await app.session.waitForText('.project-switcher-label', 'Shop');
    await waitForTree(app, expected);
    await app.pressKeys('Up', { focus: false });
    await app.session.waitForText('.project-switcher-label', 'Mail');
    assert.equal(await app.session.execute('return document.activeElement === document.querySelector(arguments[0]);', SWITCHER), true);
  } finally {
    await second.close();
  }
});
