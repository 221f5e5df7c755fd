// Native menus, accelerators and dialogs, which WebDriver cannot reach: the
// automation build keeps them for the test to pick and answer by label.

import assert from 'node:assert/strict';
import { e2e, useDisplay } from './harness.mjs';
import { reload, requestItem, seedProject, treeRow } from './steps.mjs';
import { Keys, waitFor } from './webdriver.mjs';

const display = useDisplay();

// Counts the page-wide signals of the command bus from now on.
function listenToCommands(app) {
  return app.session.execute(
    "window.__commands = []; window.addEventListener('quorvane:command', (e) => window.__commands.push(e.detail)); return null;",
  );
}
const commands = (app) => app.session.execute('return window.__commands;');

// A project with one request, open in a tab, so that Request › Send is on.
async function openRequestTab(app) {
  await app.status();
  await seedProject(app, 'Shop', [requestItem('018f0000-0000-7000-8000-000000000001', 'Login', 'POST')]);
  await reload(app);
  await (await treeRow(app, 'POST Login')).click();
  await app.session.waitForElement('[role=tab][aria-label="POST Login"]');
  await waitFor('Request › Send to be on', async () => {
    const request = (await app.appMenu()).find((m) => m.label === 'Request');
    return request.items[0].enabled;
  });
}

e2e('Request › Send, picked in the native menu, reaches a command bus listener once a request is open', display, async (app) => {
  await app.status();
  await listenToCommands(app);
  await app.appMenu();
  await assert.rejects(app.pickMenu(['Request', 'Send'], 'app', { now: true }), /the menu entry `Request › Send` is disabled/);
  await assert.rejects(app.pickMenu(['Request', 'Sned'], 'app', { now: true }), /no menu entry `Request › Sned`/);
  await openRequestTab(app);
  await listenToCommands(app);
  await app.pickMenu(['Request', 'Send']);
  assert.deepEqual(await commands(app), ['send']);
});

e2e('a key press sends once, and a key the page leaves reaches the window’s accelerator', display, async (app) => {
  await openRequestTab(app);
  await listenToCommands(app);
  // WebDriver's key actions go to the page only, past GTK's accelerators:
  // the page's own shortcut answers them.
  await app.session.keys(Keys.Control, Keys.Enter);
  await waitFor('the send signal', async () => (await commands(app)).length > 0);
  // Real key events through the X server go to the page first, and the
  // window's accelerators get only the keys the page leaves: the page's
  // shortcut takes this one, and the menu's Send does not act again.
  await app.pressKeys('ctrl+Return');
  await waitFor('the second send signal', async () => (await commands(app)).length > 1);
  await app.roundTrip();
  assert.deepEqual(await commands(app), ['send', 'send']);
  // The page has no shortcut of its own for this one.
  await app.pressKeys('ctrl+backslash');
  await waitFor('the sidebar to collapse', () => app.session.execute("return document.querySelector('.shell').dataset.sidebar === 'collapsed';"));
});

e2e('a confirmation shows its texts natively and answers with the button pressed', display, async (app) => {
  await app.status();
  const ask = () =>
    app.session.execute(`
      window.__answer = undefined;
      window.__QUORVANE__.shell('dialog.message', { title: 'Close 3 tabs with unsaved changes?',
        message: 'Their unsaved changes are lost. You can’t undo this.', kind: 'warning', okLabel: 'Close tabs',
        cancelLabel: 'Cancel' }).then((a) => { window.__answer = a; });
      return null;`);
  const answered = () => waitFor('the answer', () => app.session.execute('return window.__answer ?? null;'));
  await ask();
  const [shown] = await waitFor('the dialog', async () => ((await app.dialogs()).length ? app.dialogs() : null));
  assert.deepEqual(shown, {
    kind: 'message',
    type: 'warning',
    title: 'Close 3 tabs with unsaved changes?',
    message: 'Their unsaved changes are lost. You can’t undo this.',
    buttons: ['Cancel', 'Close tabs'],
  });
  await assert.rejects(app.answerDialog('OK'), /the dialog has no button "OK"/);
  await app.answerDialog('Close tabs');
  assert.equal(await answered(), 'Close tabs');
  // Closing the box is its cancel button.
  await ask();
  await waitFor('the dialog', async () => (await app.dialogs()).length === 1);
  await app.answerDialog(null);
  assert.equal(await answered(), 'Cancel');
  assert.deepEqual(await app.dialogs(), []);
});

e2e('a context menu is kept for the test, and its entries call back the page', display, async (app) => {
  await app.status();
  await app.session.execute(`
    window.__chosen = [];
    window.__QUORVANE__.popupMenu([
      { type: 'item', label: 'Rename', run: () => window.__chosen.push('rename') },
      { type: 'separator' },
      { type: 'item', label: 'Delete', enabled: false, run: () => window.__chosen.push('delete') },
    ], { x: 40, y: 60 });
    return null;`);
  const menus = await waitFor('the context menu', async () => {
    const m = await app.menus();
    return m.contextMenusShown === 1 ? m : null;
  });
  assert.deepEqual(menus.context, [{ label: 'Rename', enabled: true }, { separator: true }, { label: 'Delete', enabled: false }]);
  await assert.rejects(app.pickMenu(['Delete'], 'context', { now: true }), /the menu entry `Delete` is disabled/);
  await app.pickMenu(['Rename'], 'context');
  assert.deepEqual(await app.session.execute('return window.__chosen;'), ['rename']);
});

e2e('the native open dialog answers with the path a test gives, a file field with WebDriver’s own', display, async (app) => {
  await app.status();
  await app.session.execute(`
    window.__picked = undefined;
    window.__QUORVANE__.shell('dialog.open', { title: 'Import', filters: [{ name: 'JSON', extensions: ['json'] }] })
      .then((p) => { window.__picked = p; });
    return null;`);
  const [open] = await waitFor('the open dialog', async () => ((await app.dialogs()).length ? app.dialogs() : null));
  assert.deepEqual(open, { kind: 'open', title: 'Import', filters: [{ name: 'JSON', extensions: ['json'] }], defaultPath: '' });
  await app.answerDialog('/tmp/collection.json');
  assert.equal(await waitFor('the path', () => app.session.execute('return window.__picked ?? null;')), '/tmp/collection.json');

  // A file field of the page takes its path from WebDriver itself: a driven
  // view hands its chooser to the session.
  await app.session.execute(`
    const input = document.body.appendChild(document.createElement('input'));
    input.type = 'file';
    input.id = 'e2e-file';
    return null;`);
  await (await app.session.find('#e2e-file')).type('/etc/hostname');
  assert.equal(await app.session.execute("return document.getElementById('e2e-file').files[0]?.name ?? null;"), 'hostname');
});

e2e('events reach the page in the order the core sent them, also those sent before it listened', display, async (app) => {
  await app.status();
  await app.emit('probe://early', { early: true });
  await app.session.executeAsync(`
    window.__events = [];
    await window.__QUORVANE__.listen('probe://event', (e) => window.__events.push(e.payload));
    await window.__QUORVANE__.listen('probe://early', (e) => window.__events.push(e.payload));`);
  for (const n of [1, 2, 3]) await app.emit('probe://event', { n });
  const events = await waitFor('the events', async () => {
    const seen = await app.session.execute('return window.__events;');
    return seen.length >= 4 ? seen : null;
  });
  assert.deepEqual(events, [{ early: true }, { n: 1 }, { n: 2 }, { n: 3 }]);
});

// A person's menu, open when the page sets the menu again (here: the first
// project arrives and gets selected): it stays open, and the entry chosen in
// it then is the one that runs.
e2e('a menu open while the page sets the menu again stays open, and its entry runs', display, async (app) => {
  await app.status();
  await app.appMenu();
  const selected = async (...path) => {
    let items = await app.appMenu();
    for (const label of path) {
      const entry = items.find((i) => i.label === label);
      if (!entry?.selected) return false;
      items = entry.items ?? [];
    }
    return true;
  };
  const fileNewRequestOn = async () => (await app.appMenu()).find((m) => m.label === 'File').items.find((i) => i.label === 'New request').enabled;
  assert.equal(await fileNewRequestOn(), false);
  // F10 opens the first menu; the arrows walk to View › Theme › Light.
  await app.pressKeys('F10');
  await waitFor('the first menu open', () => selected('Quorvane'));
  for (const [key, path] of [
    ['Right', ['File']],
    ['Right', ['Edit']],
    ['Right', ['View']],
    ['Down', ['View', 'Theme']],
    ['Right', ['View', 'Theme', 'System']],
    ['Down', ['View', 'Theme', 'Light']],
  ]) {
    await app.pressKeys(key, { focus: false });
    await waitFor(`${path.join(' › ')} highlighted`, () => selected(...path));
  }
  await app.session.executeAsync(`
    const invoke = window.__QUORVANE__.invoke;
    await invoke('create_project', { name: 'Shop' });`);
  await app.emit('sync://changed', null);
  await waitFor('the menu set again for the selected project', fileNewRequestOn);
  assert.equal(await selected('View', 'Theme', 'Light'), true, 'the open menu and its highlighted entry stay');
  await app.pressKeys('Return', { focus: false });
  await waitFor('the light palette', () => app.session.execute("return document.documentElement.dataset.theme === 'light';"));
});
