// The keyboard where a user's hands are: a request just made, by any of the
// ways there are, has the focus in its URL field, so the keys typed next
// land there, the first time too; the tree's selected row follows the
// active tab; keys typed in a description just before a click are all
// kept, wherever the click goes; and a shortcut pressed right after fast
// typing acts on every key typed before it. Keys and clicks are real ones,
// through the X server.

import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { e2e, run, startTestServer, useDisplay } from './harness.mjs';
import { folderItem, reload, requestItem, seedProject, treeRow, waitForContextMenu } from './steps.mjs';
import { keysOf, typeThenClick } from './typingSteps.mjs';
import { waitFor } from './webdriver.mjs';

const display = useDisplay();

let server;
before(async () => {
  server = await startTestServer();
});
after(() => server?.stop());

const id = (n) => `0190f000-0000-7000-8000-0000000000${String(n).padStart(2, '0')}`;
const ACCOUNTS = id(1);
const ADD_USER = id(2);
const AUDIT = id(3);

async function openShop(app) {
  await app.status();
  await seedProject(app, 'Shop', [folderItem(ACCOUNTS, 'Accounts', [requestItem(ADD_USER, 'Add user', 'POST')]), requestItem(AUDIT, 'Audit')]);
  await reload(app);
  await treeRow(app, 'GET Audit');
}

// The open tabs' keys and the active one's.
const tabState = (app) =>
  app.session.execute(`
    const tabs = Array.from(document.querySelectorAll('.open-tab-button'));
    return { ids: tabs.map((t) => t.id), active: tabs.find((t) => t.getAttribute('aria-selected') === 'true')?.id ?? null };`);

// Once a new tab is the active one and its URL field has the focus, the
// text typed lands in that field.
async function typedIntoNewRequest(app, how, make) {
  const before = await tabState(app);
  await make();
  await waitFor(`${how}: a new tab with the keyboard in its URL field`, async () => {
    const now = await tabState(app);
    const focused = await app.session.execute("return document.activeElement?.matches('.request-line input[aria-label=\"URL\"]') ?? false;");
    return now.ids.length === before.ids.length + 1 && !before.ids.includes(now.active) && focused;
  });
  const text = `/${how.replace(/\W+/g, '-')}`;
  await app.typeText(text);
  await waitFor(`${how}: the typed text in the URL field`, async () =>
    (await app.session.execute("return document.querySelector('.request-line input[aria-label=\"URL\"]').value;")) === text,
  );
}

async function fromContextMenu(app, open, path) {
  const shown = (await app.menus()).contextMenusShown;
  await open();
  await waitForContextMenu(app, shown + 1);
  await app.pickMenu(path, 'context');
}

e2e('every way of making a request leaves the keyboard in its URL field', display, async (app) => {
  await openShop(app);
  await app.focusWindow();
  await typedIntoNewRequest(app, 'ctrl+n', () => app.pressKeys('ctrl+n'));
  await typedIntoNewRequest(app, 'the sidebar button', async () => app.clickWithMouse(await app.session.find('button[aria-label="New request"]')));
  await typedIntoNewRequest(app, 'the project menu', () =>
    fromContextMenu(app, async () => app.clickWithMouse(await app.session.find('button[aria-label="Project actions"]')), ['New request']),
  );
  await typedIntoNewRequest(app, 'the tree’s empty area', () =>
    fromContextMenu(app, async () => app.clickWithMouse(await app.session.find('.tree-body'), 3), ['New request']),
  );
  await typedIntoNewRequest(app, 'a folder’s menu', () => fromContextMenu(app, async () => app.clickWithMouse(await treeRow(app, 'Accounts'), 3), ['New request']));
  await typedIntoNewRequest(app, 'a folder’s add button', () =>
    fromContextMenu(app, async () => app.clickWithMouse(await app.session.find('button[aria-label="Add to Accounts"]')), ['New request']),
  );
  await typedIntoNewRequest(app, 'a duplicate from the tree', () => fromContextMenu(app, async () => app.clickWithMouse(await treeRow(app, 'GET Audit'), 3), ['Duplicate']));
  await typedIntoNewRequest(app, 'a duplicate from its tab', () =>
    fromContextMenu(app, async () => app.clickWithMouse(await app.session.find('.open-tab[data-active] .open-tab-button'), 3), ['Duplicate']),
  );
});

e2e('the tree’s selected row follows the active tab', display, async (app) => {
  await openShop(app);
  const selected = () => app.session.execute("return Array.from(document.querySelectorAll('[role=treeitem][aria-selected=\"true\"]'), (e) => e.getAttribute('aria-label'));");
  const showsSelected = (labels) => waitFor(`the tree to select ${labels}`, async () => JSON.stringify(await selected()) === JSON.stringify(labels));
  await (await treeRow(app, 'POST Add user')).click();
  await (await treeRow(app, 'GET Audit')).click();
  await showsSelected(['GET Audit']);
  await (await app.session.waitForElement('.open-tab-button[aria-label="POST Add user"]')).click();
  await showsSelected(['POST Add user']);
  await (await app.session.find('.open-tab-button[aria-label="GET Audit"]')).click();
  await showsSelected(['GET Audit']);
  // A folder's settings select its row; a tab of no row selects none.
  await fromContextMenu(app, async () => app.clickWithMouse(await treeRow(app, 'Accounts'), 3), ['Settings']);
  await showsSelected(['Accounts']);
  await fromContextMenu(app, async () => app.clickWithMouse(await app.session.find('button[aria-label="Project actions"]')), ['Run']);
  await showsSelected([]);
  await app.pressKeys('ctrl+w');
  await showsSelected(['Accounts']);
});

e2e('keys typed in a description just before a click are all kept', display, async (app) => {
  await openShop(app);
  await (await treeRow(app, 'POST Add user')).click();
  await (await treeRow(app, 'GET Audit')).click();
  await app.session.clickText('.request-sections [role="tab"]', 'Docs');
  const description = () => app.session.execute('return document.querySelector(\'textarea[aria-label="Request description"]\')?.value ?? null;');
  let typed = '';

  // Types a line into the description and clicks `target` at once; then a
  // Control key pressed after the click (a key the text does not use), once
  // the page has seen it, follows every key before it.
  const typeLineThenClick = async (line, target) => {
    const field = await app.session.waitForElement('textarea[aria-label="Request description"]');
    await field.click();
    await app.session.execute("const f = document.activeElement; f.setSelectionRange(f.value.length, f.value.length); return null;");
    const env = await typeThenClick(app, keysOf(line), await target(), { delay: 12, busyMs: 500 });
    await run('xdotool', ['key', 'Control_L'], { env });
    await waitFor('the key after the click', () => app.session.execute("return window.__keys.includes('Control');"));
    typed += line;
  };

  await typeLineThenClick('Lists every change.\nOne line a change.\n', () => app.session.findByText('.md-tabs [role="tab"]', 'Preview'));
  await app.session.waitForElement('.md-preview');
  await (await app.session.findByText('.md-tabs [role="tab"]', 'Edit')).click();
  assert.equal(await description(), typed, 'typed before a click on Preview');

  await typeLineThenClick('Newest first.\n', () => app.session.find('.open-tab-button[aria-label="POST Add user"]'));
  await app.session.waitForElement('.open-tab-button[aria-selected="true"][aria-label="POST Add user"]');
  await (await app.session.find('.open-tab-button[aria-label^="GET Audit"]')).click();
  assert.equal(await waitFor('the description again', description), typed, 'typed before a click on another tab');

  await typeLineThenClick('Kept for a year.', () => app.session.findByText('.request-line button', 'Save'));
  assert.equal(await description(), typed, 'typed before a click on Save');
  // The save waited for the keys typed before the click.
  const project = await waitFor('the saved description', async () => {
    const [summary] = await app.session.executeAsync("return await window.__QUORVANE__.invoke('list_projects', {});");
    const stored = await app.session.executeAsync("return await window.__QUORVANE__.invoke('get_project', { id: args[0] });", summary.id);
    return stored.items[1].description !== '' ? stored : null;
  });
  assert.equal(project.items[1].description, typed, 'the save took every key typed before it');
});

const URL_FIELD = '.request-line input[aria-label="URL"]';
const urlShown = (app) => app.session.execute('return document.querySelector(arguments[0])?.value ?? null;', URL_FIELD);
const urlFocused = (app) => app.session.execute('return document.activeElement?.matches(arguments[0]) ?? false;', URL_FIELD);

// A request to the test server open in its tab, the keyboard in its URL
// field; the X environment for keys typed there.
async function openServerRequest(app, url) {
  await app.status();
  await seedProject(app, 'Shop', [{ ...requestItem(AUDIT, 'Audit'), url }]);
  await reload(app);
  await (await treeRow(app, 'GET Audit')).click();
  await app.clickWithMouse(await app.session.waitForElement(URL_FIELD));
  await waitFor('the keyboard in the URL field', () => urlFocused(app));
  return (await app.focusWindow()).env;
}

// The keys of round `i` of a shortcut test: a few typed at the end of the
// URL, or, every fifth round, the whole URL typed anew over the old one
// selected; and the URL the field then shows.
function roundKeys(i, url) {
  if (i % 5 === 4) {
    const anew = `${server.url}/json?n=r${i}`;
    return { keys: ['ctrl+a', ...keysOf(anew)], url: anew };
  }
  return { keys: ['End', ...keysOf(`k${i}x`)], url: `${url}k${i}x` };
}

// Keys at 8 ms each, as a fast typist's, and the shortcut right after the
// last of them, all in one go.
const typeThenPress = (env, keys, shortcut) => run('xdotool', ['key', '--delay', '8', ...keys, shortcut], { env });

e2e('Ctrl+Enter pressed right after fast typing sends the URL the field shows', display, async (app) => {
  let url = `${server.url}/json?n=`;
  const env = await openServerRequest(app, url);
  const targets = async () => (await (await fetch(`${server.url}/_requests`)).json()).map((r) => r.target).filter((t) => t.startsWith('/json'));
  const sending = () => app.session.execute("return document.querySelector('.send-button').disabled;");
  for (let i = 0; i < 20; i += 1) {
    const round = roundKeys(i, url);
    url = round.url;
    await typeThenPress(env, round.keys, 'ctrl+Return');
    await waitFor(`send ${i + 1} at the server`, async () => (await targets()).length > i);
    await waitFor(`send ${i + 1} answered, every key in the field`, async () => (await urlShown(app)) === url && !(await sending()));
    const sent = await targets();
    assert.equal(sent.length, i + 1, `one request for send ${i + 1}`);
    const shown = new URL(url);
    assert.equal(sent[i], shown.pathname + shown.search, `send ${i + 1} took every key typed before it`);
  }
});

e2e('Ctrl+S pressed right after fast typing saves every key, and the tab is clean', display, async (app) => {
  let url = `${server.url}/json?n=`;
  const env = await openServerRequest(app, url);
  const stored = () =>
    app.session.executeAsync(`
      const invoke = window.__QUORVANE__.invoke;
      const [summary] = await invoke('list_projects', {});
      return (await invoke('get_project', { id: summary.id })).items[0].url;`);
  const clean = () => app.session.execute("return document.querySelector('.open-tab[data-active]') !== null && document.querySelector('.open-tab[data-active] .open-tab-dirty') === null;");
  for (let i = 0; i < 20; i += 1) {
    const before = url;
    // Once the URL copied and pasted after itself: the editing keys act
    // once, in the page, and not again through the menu's entries.
    const round = i === 2 ? { keys: ['ctrl+a', 'ctrl+c', 'End', 'ctrl+v'], url: url + url } : roundKeys(i, url);
    url = round.url;
    await typeThenPress(env, round.keys, 'ctrl+s');
    const saved = await waitFor(`save ${i + 1} stored`, async () => {
      const now = await stored();
      return now !== before ? now : null;
    });
    assert.equal(saved, url, `save ${i + 1} took every key typed before it`);
    await waitFor(`the tab clean after save ${i + 1}`, clean);
    assert.equal(await urlShown(app), url);
  }
});

e2e('keys typed right after the first Ctrl+N of a session land in the new URL field', display, async (app) => {
  await openShop(app);
  // No press in the page before: the views of tabs have not been loaded.
  await waitFor('File › New request to be on', async () => (await app.appMenu()).find((m) => m.label === 'File').items.find((i) => i.label === 'New request').enabled);
  await app.session.execute(`
    window.__keys = [];
    window.addEventListener('keydown', (e) => window.__keys.push(e.key), true);
    return null;`);
  const { env } = await app.focusWindow();
  const url = `${server.url}/json?n=first`;
  // A second Control key (the first is Ctrl+N's), once the page has seen
  // it, follows every key of the URL.
  await run('xdotool', ['key', '--delay', '8', 'ctrl+n', ...keysOf(url), 'Control_L'], { env });
  await waitFor('the new request’s URL field with the keyboard, and the key after the URL', async () =>
    (await urlFocused(app)) && (await app.session.execute("return window.__keys.filter((k) => k === 'Control').length === 2;")),
  );
  assert.equal(await urlShown(app), url);
});
