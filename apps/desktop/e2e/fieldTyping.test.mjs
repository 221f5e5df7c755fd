// Keys typed into a text field right before a press elsewhere land in the
// field and count for what the press does: the example's name typed and
// Save clicked at once saves every key; a key typed into a clean request
// and its tab's × clicked at once makes the tab ask, and the key stays; keys
// typed into the tree's filter or a row's new name and a row clicked at
// once stay in the filter, or go with the name, and never act on the row.
// Keys and clicks are real ones, through the X server; every other try
// holds the page from the first key, as a loaded machine does, so that the
// click reaches the page ahead of keys typed before it.

import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { e2e, run, startTestServer, useDisplay } from './harness.mjs';
import { css, invoke } from './requestSteps.mjs';
import { reload, requestItem, seedProject, treeRow, waitForTree } from './steps.mjs';
import { holdAtKey, keysOf, typeThenClick, typedKeysIn } from './typingSteps.mjs';
import { waitFor } from './webdriver.mjs';

const display = useDisplay();

let server;
before(async () => {
  server = await startTestServer();
});
after(() => server?.stop());

const id = (n) => `0190f300-0000-7000-8000-0000000000${String(n).padStart(2, '0')}`;
const SOON = { everyMs: 10 };
const HOLD_MS = 300;
// Keys about 5 ms apart, as a fast typist's.
const KEY_DELAY = 4;
const held = (i) => ({ delay: KEY_DELAY, busyMs: i % 2 === 1 ? HOLD_MS : 0 });

const activeElementMatches = (app, selector) => app.session.execute('return document.activeElement?.matches(arguments[0]) ?? false;', selector);
const openDialogs = (app) => app.dialogs();

// The dialogs the page asked for once every key typed is in and the page
// has handled them, each answered with Cancel.
async function dialogsAfterKeys(app, env) {
  await typedKeysIn(app, env);
  await app.roundTrip();
  const shown = await openDialogs(app);
  for (let i = 0; i < shown.length; ++i) await app.answerDialog(null);
  return shown.map((d) => d.title);
}

async function openProject(app, items) {
  await app.status();
  const projectId = await seedProject(app, 'Shop', items);
  await reload(app);
  return projectId;
}

const TRIES = 20;

e2e('the example’s name typed right before a click on Save is the one saved, every key of it', display, async (app) => {
  const projectId = await openProject(app, [{ ...requestItem(id(1), 'Orders'), url: `${server.url}/json` }]);
  await (await treeRow(app, 'GET Orders')).click();
  await (await app.session.waitForElement('.send-button:not([disabled])')).click();
  await app.session.waitForElement('.response-summary');
  const { env } = await app.focusWindow();
  const examples = async () => (await invoke(app, 'get_project', { id: projectId })).items[0].examples;
  const wrong = [];
  for (let i = 0; i < TRIES; ++i) {
    await app.session.clickText('.response-summary button', 'Save as example');
    await waitFor('the name field with the keyboard', () => activeElementMatches(app, '.save-example-form input'), SOON);
    await run('xdotool', ['key', 'ctrl+a', 'BackSpace'], { env });
    await waitFor('the name field cleared', () => app.session.execute("return document.querySelector('.save-example-form input').value === '';"), SOON);
    const save = await app.screenPoint(await app.session.findByText('.save-example-form button', 'Save'));
    const before = (await examples()).length;
    const name = `Example ${i} typed Fast`;
    await typeThenClick(app, keysOf(name), save, held(i));
    const saved = await waitFor('the example saved', async () => {
      const now = await examples();
      return now.length > before ? now.at(-1).name : null;
    });
    await app.session.waitForText('.response-summary button', 'Save as example');
    if (saved !== name) wrong.push({ typed: name, saved, held: held(i).busyMs > 0 });
    await typedKeysIn(app, env);
  }
  assert.deepEqual(wrong, [], 'every example saved with every key of its name');
});

// The request "Typed" shown with a raw body, the request "Other" open
// beside it.
const TYPED_TAB = '.open-tab-button[aria-label^="POST Typed"]';
const CLOSE_TYPED = '.open-tab[data-active] .open-tab-close[aria-label="Close Typed"]';
const ASKS = 'Close 1 tab with unsaved changes?';

async function showTyped(app) {
  if (!(await app.session.execute('return document.querySelector(arguments[0])?.getAttribute("aria-selected") === "true";', TYPED_TAB))) {
    await (await treeRow(app, 'POST Typed')).click();
    await app.session.waitForElement(`${TYPED_TAB}[aria-selected="true"]`);
  }
}

const bodyText = (app) =>
  app.session.execute("return Array.from(document.querySelectorAll('.cm-content[aria-label=\"Raw body\"] .cm-line'), (l) => l.textContent).join('\\n');");

// Where a key goes before the ×, and what the request then holds.
const FIELDS = [
  {
    name: 'the URL',
    focus: async (app, env) => {
      await app.clickWithMouse(await app.session.waitForElement(css('URL')));
      await run('xdotool', ['key', 'End'], { env });
      await waitFor('the keyboard in the URL', () => activeElementMatches(app, css('URL')), SOON);
    },
    text: async (app) => app.session.execute('return document.querySelector(arguments[0]).value;', css('URL')),
    start: () => `${server.url}/json`,
  },
  {
    name: 'the raw body',
    focus: async (app, env) => {
      await app.session.clickText('.request-sections [role="tab"]', 'Body');
      await app.clickWithMouse(await app.session.waitForElement('.cm-content[aria-label="Raw body"]'));
      await run('xdotool', ['key', 'ctrl+End'], { env });
      await waitFor('the keyboard in the body', () => activeElementMatches(app, '.cm-content[aria-label="Raw body"]'), SOON);
    },
    text: bodyText,
    start: () => '',
  },
];

e2e('a key typed into a clean request right before a click on its tab’s × makes the tab ask, and stays in the request', display, async (app) => {
  await openProject(app, [
    { ...requestItem(id(1), 'Other'), url: `${server.url}/json?other` },
    { ...requestItem(id(2), 'Typed', 'POST'), url: `${server.url}/json`, body: { mode: 'raw', language: 'text', content: '' } },
  ]);
  await (await treeRow(app, 'GET Other')).click();
  await showTyped(app);
  const { env } = await app.focusWindow();
  const tabShown = () => app.session.execute('return document.querySelector(arguments[0]) !== null;', TYPED_TAB);
  const wrong = [];
  const asks = [];
  for (const field of FIELDS) {
    let typed = field.start();
    for (let i = 0; i < 4; ++i) {
      await showTyped(app);
      await waitFor('a clean tab', () => app.session.execute("return document.querySelector('.open-tab-dirty') === null;"), SOON);
      await field.focus(app, env);
      // The key comes behind some that type nothing, the first of which
      // holds the page (every other try): the click then overtakes the key.
      await typeThenClick(app, [...Array(6).fill('Shift_L'), 'q'], await app.session.waitForElement(CLOSE_TYPED), { ...held(i), pauseMs: i < 2 ? 0 : 30 });
      const titles = await dialogsAfterKeys(app, env);
      asks.push(titles.join() === ASKS);
      if (!(await tabShown())) {
        wrong.push({ field: field.name, held: held(i).busyMs > 0, closed: 'without asking' });
        continue;
      }
      typed += 'q';
      // A key the page took up before the click moved the × aside (the tab
      // shows its dirty mark): the click then fell on the tab. A click that
      // overtook the key hit the ×, and the tab asked; cancelled, it stays.
      const shown = await field.text(app);
      const asked = titles.join() === ASKS;
      if (shown !== typed || (!asked && titles.length > 0)) wrong.push({ field: field.name, held: held(i).busyMs > 0, titles, shown, typed });
      await run('xdotool', ['key', 'ctrl+s'], { env });
    }
  }
  assert.deepEqual(wrong, [], 'every key kept, and every tab asked before it closed');
  assert.ok(asks.some(Boolean), `a click overtook the key and hit the ×, and the tab asked (tries: ${asks.join()})`);
  // Beside it: a clean tab with nothing typed closes at once.
  await showTyped(app);
  await waitFor('a clean tab', () => app.session.execute("return document.querySelector('.open-tab-dirty') === null;"));
  await app.clickWithMouse(await app.session.waitForElement(CLOSE_TYPED));
  await waitFor('the tab closed', async () => !(await tabShown()));
  assert.deepEqual(await dialogsAfterKeys(app, env), [], 'a clean tab closes without asking');
});

// Requests whose names hold the text typed into the filter, and one whose
// name does not.
const TREE = [requestItem(id(1), 'Orders list'), requestItem(id(2), 'Order lines'), requestItem(id(3), 'Refunds')];
// A name typed with a slip put right (Backspace): on a tree row that key
// would ask to delete the row.
const slipped = (text) => [...keysOf(text.slice(0, -1)), 'x', 'BackSpace', ...keysOf(text.slice(-1))];

e2e('keys typed into the tree’s filter right before a click on a row stay in the filter and never act on the row', display, async (app) => {
  await openProject(app, TREE);
  await waitForTree(app, ['1 GET Orders list', '1 GET Order lines', '1 GET Refunds']);
  const { env } = await app.focusWindow();
  const filter = css('Filter requests');
  const wrong = [];
  for (let i = 0; i < TRIES; ++i) {
    await app.clickWithMouse(await app.session.waitForElement(filter));
    await run('xdotool', ['key', 'ctrl+a', 'BackSpace'], { env });
    await waitForTree(app, ['1 GET Orders list', '1 GET Order lines', '1 GET Refunds']);
    await waitFor('the keyboard in the filter', () => activeElementMatches(app, filter), SOON);
    const row = 'GET Orders list';
    const text = 'Order';
    await typeThenClick(app, [...keysOf('Orders'), 'BackSpace'], await treeRow(app, row), held(i));
    await app.session.waitForElement(`.open-tab-button[aria-selected="true"][aria-label="${row}"]`);
    const titles = await dialogsAfterKeys(app, env);
    const shown = await app.session.execute('return document.querySelector(arguments[0]).value;', filter);
    if (shown !== text || titles.length > 0) wrong.push({ held: held(i).busyMs > 0, row, shown, dialogs: titles });
  }
  assert.deepEqual(wrong, [], 'every key in the filter, none on the row clicked');
});

e2e('a row’s new name typed right before Enter is the name given; typed right before a click on another row, it acts on neither row', display, async (app) => {
  const projectId = await openProject(app, TREE);
  await waitForTree(app, ['1 GET Orders list', '1 GET Order lines', '1 GET Refunds']);
  const { env } = await app.focusWindow();
  const names = async () => (await invoke(app, 'get_project', { id: projectId })).items.map((item) => item.name);
  const wrong = [];
  let name = 'Refunds';
  for (let i = 0; i < TRIES; ++i) {
    await (await treeRow(app, `GET ${name}`)).click();
    await waitFor('the keyboard on the row', () => activeElementMatches(app, `[role=treeitem][aria-label="GET ${name}"]`), SOON);
    await run('xdotool', ['key', 'F2'], { env });
    await waitFor('the rename field with the keyboard', () => activeElementMatches(app, css(`New name for ${name}`)), SOON);
    const next = `Refunds ${i}`;
    if (i % 4 < 2) {
      // Enter comes behind the keys typed before it, as a click does not.
      await holdAtKey(app, held(i));
      await run('xdotool', ['key', '--delay', String(KEY_DELAY), ...slipped(next), 'Return'], { env });
      await waitForTree(app, ['1 GET Orders list', '1 GET Order lines', `1 GET ${next}`]);
      name = next;
      const titles = await dialogsAfterKeys(app, env);
      const stored = await names();
      if (titles.length > 0 || stored[2] !== next) wrong.push({ by: 'Enter', held: held(i).busyMs > 0, dialogs: titles, stored });
    } else {
      await typeThenClick(app, slipped(next), await treeRow(app, 'GET Orders list'), held(i));
      await app.session.waitForElement('.open-tab-button[aria-selected="true"][aria-label="GET Orders list"]');
      const titles = await dialogsAfterKeys(app, env);
      // Leaving the field keeps the old name.
      const stored = await names();
      if (titles.length > 0 || JSON.stringify(stored) !== JSON.stringify(['Orders list', 'Order lines', name])) wrong.push({ by: 'a click', held: held(i).busyMs > 0, dialogs: titles, stored });
    }
  }
  assert.deepEqual(wrong, [], 'Enter gives the name as typed; a click elsewhere leaves both rows as they were');
});
