// Every main view of the real program in both palettes passes the checks of
// checks.mjs: the welcome page, the sign-in sheet, the request editor with a
// response of each kind and the form that saves one as an example, its
// documentation and settings, the environments, the runner with results,
// project and folder settings, each sheet, test suites with a finished run,
// members and invites, the project switcher's own list of many projects, the
// lists among them holding what a server or a run may hand them at lengths
// that do not fit.
// One signed-in program against the stand-in vendor server and the loopback
// test server goes through them all, so the engine starts once. A few
// faults seen before are checked by name too.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { launch, startDisplay, startTestServer } from './harness.mjs';
import { TOKEN_COLOUR, checkView } from './checks.mjs';
import { inked, readPng } from './pixels.mjs';
import { seedServer, startKeyring, startVendorServer } from './server.mjs';
import { choose, css, invoke, press } from './requestSteps.mjs';
import { folderItem, reload, requestItem, seedProject, treeRow, waitForContextMenu } from './steps.mjs';
import { Keys, waitFor } from './webdriver.mjs';

let screen;
let app;
let vendor;
let keyring;
let server;
let team;
const ESCAPE = '\uE00C';

before(async () => {
  [screen, vendor, keyring, server] = await Promise.all([startDisplay(), startVendorServer(), startKeyring(), startTestServer()]);
  await vendor.control('POST', 'users', LONG_PERSON);
  team = await vendor.control('POST', 'workspaces', {
    name: TEAM,
    members: [
      { email: 'ada@example.test', role: 'owner' },
      { email: LONG_PERSON.email, role: 'editor' },
    ],
  });
  await vendor.control('POST', 'documents', {
    workspaceId: team.id,
    kind: 'project',
    doc: { id: TEAM_API, name: 'Team API', description: '', variables: [], auth: { type: 'inherit' }, scripts: { preRequest: '', test: '' }, items: [requestItem(TEAM_PING, 'Ping')] },
  });
  await vendor.control('POST', 'sign-in-as', { email: 'ada@example.test' });
  app = await launch(screen.display, 'views', { seed: (dirs) => seedServer(dirs, vendor.url), env: { DBUS_SESSION_BUS_ADDRESS: keyring.address } });
  await app.status();
});

after(async () => {
  await app?.close().catch(() => {});
  vendor?.stop();
  keyring?.stop();
  server?.stop();
  screen?.stop();
});

const TEAM_API = '0190d000-0000-7000-8000-000000000001';
const TEAM_PING = '0190d000-0000-7000-8000-000000000002';
const id = (n) => `0190d000-0000-7000-8000-0000000001${String(n).padStart(2, '0')}`;
const LONG_NAME = 'A request whose name is far too long for the sidebar and the tab bar';
const LONG_PROJECT = 'Orders, invoices and refunds of every shop in the region';
// What a server or a run hands the lists of rows, at lengths that do not
// fit their places.
const TEAM = 'Team of the orders, invoices and refunds of every shop in the region';
const LONG_PERSON = { email: 'bartholomew.featherstonehaugh-cholmondeley@quality-assurance.example.test', name: 'Bartholomew Featherstonehaugh-Cholmondeley' };
const LONG_SUITE = 'Every order, invoice and refund of every shop in the region: nightly_regression_orders_invoices_refunds';
const LONG_ERROR = 'invalid URL `http://127.0.0.1:9/users?user={{userId}}&name={{name}}&include=orders,invoices,refunds`: unresolved variable';
const DOCS = '# Prices\n\nPrices for the shop.\n\n| Item | Price |\n| --- | --- |\n| Tea | 3 |\n| Cake | 5 |\n';

const withUrl = (n, name, url, extra = {}) => ({ ...requestItem(id(n), name), url, ...extra });
// Test results and console lines longer than their list is wide.
const LONG_OUTPUT = `qor.test('the order lists every line of the basket with its price, its tax and the address it is sent to', () => {
  throw new Error('expected { id: 1, lines: [ "tea", "cake" ], total: 8 } to deeply equal { id: 1, lines: [ "tea" ], total: 3 }');
});
qor.test('is 200', () => {});
console.log(JSON.stringify({ id: 1, lines: ['tea', 'cake'], total: 8 }, null, 2));
console.warn('a warning long enough to take more than one row of the console, as a message about a deprecated header does');
console.error('x'.repeat(500));`;

// A Markdown preview's look: the colour of its heading and of its text
// against the text colour, and its text's size against the body's. Every
// preview has the one look, wherever it stands.
const PREVIEW_LOOK = `${TOKEN_COLOUR}
  const text = tokenColour('--text');
  const preview = document.querySelector(arguments[0] + ' .md-rendered');
  const heading = getComputedStyle(preview.querySelector('h1'));
  const paragraph = getComputedStyle(preview.querySelector('p'));
  return { heading: heading.color === text, text: paragraph.color === text, size: paragraph.fontSize === getComputedStyle(document.body).fontSize };`;
const ONE_LOOK = { heading: true, text: true, size: true };
// The interface's own font, as the body has it.
const INTERFACE_FONT = "const font = (css) => getComputedStyle(document.querySelector(css)).fontFamily; return font(arguments[0]) === font('body');";

// The local project: one request per kind of answer, a folder, a long name.
function shopItems(host) {
  return [
    folderItem(id(1), 'Accounts', [withUrl(2, 'JSON answer', `${host}/json`)]),
    withUrl(3, 'HTML page', `${host}/html`),
    withUrl(4, 'Image', `${host}/png`),
    withUrl(5, 'Plain text', `${host}/echo`, { method: 'POST', body: { mode: 'raw', content: 'hello', language: 'text' } }),
    withUrl(6, 'Failing tests', `${host}/json`, {
      description: DOCS,
      scripts: { preRequest: '', test: 'qor.test("is 201", () => qor.expect(qor.response.code).to.equal(201));' },
    }),
    withUrl(7, 'Unreachable', 'http://127.0.0.1:9/'),
    withUrl(8, LONG_NAME, `${host}/json`),
    withUrl(9, 'Long output', `${host}/json`, { scripts: { preRequest: '', test: LONG_OUTPUT } }),
    withUrl(10, 'Large image', `${host}/blank-png?width=16000&height=16000`),
  ];
}

// A context menu from a click, picked once the page has asked for it.
async function pickFromContextMenu(open, path) {
  const before = (await app.menus()).contextMenusShown;
  await open();
  await waitForContextMenu(app, before + 1);
  await app.pickMenu(path, 'context');
}
const projectActions = async () => (await app.session.waitForElement('button[aria-label="Project actions"]:not([disabled])')).click();

const text = (css_) => app.session.execute('return document.querySelector(arguments[0])?.textContent ?? null;', css_);
const openSheet = (label) => app.session.waitForElement(`dialog[open][aria-label="${label}"]`);
async function closeSheet() {
  await app.session.keys(ESCAPE);
  await waitFor('the sheet to close', () => app.session.execute("return document.querySelector('dialog[open]') === null;"));
}

// Opens a request from the tree, sends it and waits for the answer shown.
async function sendFromTree(label) {
  await (await treeRow(app, label)).click();
  await app.session.waitForElement(`[role=tab][aria-selected="true"][aria-label="${label}"]`);
  await (await app.session.waitForElement('.send-button:not([disabled])')).click();
  await waitFor(`the answer of ${label}`, () =>
    app.session.execute("return !!document.querySelector('.response-summary, .response-viewer [role=alert], .response-error') && !document.querySelector('.send-button[disabled]');"),
  );
}

test('the welcome page and the sign-in sheet', async () => {
  await app.session.waitForElement('[aria-label="No projects"]');
  await checkView(app, 'welcome');
  await app.session.clickText('button.account-menu-button', 'Sign in');
  await openSheet('Sign in to Quorvane');
  await checkView(app, 'sheet-sign-in');
  await waitFor('the stored server address', async () => (await app.session.execute('return document.querySelector(\'dialog[aria-label="Sign in to Quorvane"] input\')?.value;')) === vendor.url);
  await app.session.clickText('dialog button', 'Sign in with Google');
  await app.session.waitForText('button.account-menu-button', 'Ada');
});

test('the request editor with an answer of each kind, its docs and settings', async () => {
  const shop = await seedProject(app, 'Shop', shopItems(server.url));
  await invoke(app, 'save_project', { project: { ...(await invoke(app, 'get_project', { id: shop })), description: '# Shop\n\nOrders and refunds of the shop.' } });
  await reload(app);
  await choose(app, 'Project', 'Shop');
  await treeRow(app, 'GET JSON answer');

  for (const [label, view, shown] of [
    ['GET JSON answer', 'request-json', '.code-view'],
    ['GET HTML page', 'request-html', '.response-preview[aria-busy="false"] img'],
    ['GET Image', 'request-image', '.response-image figcaption'],
    ['POST Plain text', 'request-text', '.code-view'],
    ['GET Unreachable', 'request-error', '.response-viewer'],
  ]) {
    await sendFromTree(label);
    await app.session.waitForElement(shown);
    await checkView(app, view);
  }

  // The form that saves the answer shown as an example, its name given.
  await sendFromTree('GET JSON answer');
  await press(app, '.response-summary button', 'Save as example');
  await app.session.waitForElement('form.save-example-form input');
  await checkView(app, 'request-save-example');
  await press(app, '.save-example-form button', 'Cancel');
  await app.session.waitForText('.response-summary button', 'Save as example');

  // Long test results and console lines wrap in rows of their list; an
  // image too large to decode says so.
  await sendFromTree('GET Long output');
  await app.session.waitForElement('.response-tests li.fail');
  await checkView(app, 'request-tests-long');
  await press(app, '.response-viewer [role="tab"]', 'Console (3)');
  await app.session.waitForElement('.response-console li.console-error');
  await checkView(app, 'request-console');
  await sendFromTree('GET Large image');
  await app.session.waitForElement('.response-body .response-empty');
  await checkView(app, 'request-image-too-large');

  // A failing test turns the Tests tab red, chosen or not.
  await sendFromTree('GET Failing tests');
  const red = await app.session.execute(`${TOKEN_COLOUR}
    const danger = tokenColour('--danger');
    const tab = document.querySelector('.tab-strip-list [role=tab].tests-fail');
    return tab !== null && getComputedStyle(tab).color === danger;`);
  assert.equal(red, true, 'the Tests tab of a failing run is drawn in the danger colour');
  await checkView(app, 'request-tests-failing');

  // The docs with a Markdown table, then the settings beside the code panel.
  await press(app, '.request-sections [role="tab"]', 'Docs');
  await press(app, '.md-tabs button, .md-tabs [role="tab"]', 'Preview');
  await app.session.waitForElement('.md-rendered td');
  const cell = await app.session.execute(`
    const td = getComputedStyle(document.querySelector('.md-rendered td'));
    return { padding: td.paddingLeft, border: td.borderTopStyle };`);
  assert.deepEqual(cell, { padding: '8px', border: 'solid' }, 'Markdown table cells have borders and padding');
  assert.deepEqual(await app.session.execute(PREVIEW_LOOK, '.request-docs'), ONE_LOOK, 'the request’s docs preview in the text colour and size');
  await checkView(app, 'request-docs');
  await press(app, '.request-sections [role="tab"]', 'Settings');
  if (!(await app.session.execute("return document.querySelector('.snippet-panel') !== null;"))) await press(app, '.request-line button', 'Code');
  await app.session.waitForElement('.snippet-panel');
  // Beside the code panel every section tab shows whole: none is hidden
  // behind a scroll bar that is not drawn.
  const hidden = await app.session.execute(`
    return Array.from(document.querySelectorAll('.request-sections .tab-strip-list [role="tab"]')).filter((tab) => {
      const list = tab.closest('.tab-strip-list').getBoundingClientRect();
      const r = tab.getBoundingClientRect();
      return r.left < list.left - 1 || r.right > list.right + 1 || r.top < list.top - 1 || r.bottom > list.bottom + 1 || tab.scrollWidth > tab.clientWidth + 1;
    }).map((tab) => tab.textContent);`);
  assert.deepEqual(hidden, [], 'every request section tab is in view beside the code panel');
  await checkView(app, 'request-settings-with-code');
  await press(app, '.request-line button', 'Code');

  // Many tabs: each keeps a readable title, and all of them are listed.
  for (const label of ['GET HTML page', 'GET Image', 'POST Plain text', 'GET Unreachable', `GET ${LONG_NAME}`]) {
    await (await treeRow(app, label)).click();
  }
  await app.session.waitForElement('button[aria-label="Show all tabs"]');
  const narrowest = await app.session.execute("return Math.min(...Array.from(document.querySelectorAll('.open-tab-title'), (t) => t.getBoundingClientRect().width).filter((w) => w > 0));");
  assert.ok(narrowest >= 40, `every tab title keeps room for a few letters (narrowest ${narrowest}px)`);
  await checkView(app, 'request-many-tabs');
});

test('environments, the runner with results, project and folder settings', async () => {
  await choose(app, 'Environment', 'Manage environments…');
  await press(app, 'button', 'New environment');
  await app.session.waitForElement(css('Environment name'));
  // A value a script set for a key the environment does not declare, read
  // when the environment opens again: the Set by scripts table.
  await app.session.executeAsync(`
    const invoke = window.__QUORVANE__.invoke;
    const shop = (await invoke('list_projects', {})).find((p) => p.name === 'Shop');
    const [environment] = await invoke('list_environments', { projectId: shop.id });
    await invoke('save_local_values', { scope: 'environment', ownerId: environment.id, values: { token: 'from a script' } });`);
  await press(app, '.env-nav button', 'Globals');
  await press(app, '.env-nav-list button', 'New environment');
  await app.session.waitForElement(css('Declare token'));
  await press(app, 'button', 'Add variable');
  await (await app.session.waitForElement(css('Variable 1 key'))).type('host');
  // A secret row: its Secret box with the Show button beside it.
  await (await app.session.waitForElement(css('Variable 1 secret'))).click();
  await app.session.waitForElement(css('Reveal Variable 1'));
  await checkView(app, 'environments', {
    waivers: [
      {
        rule: 'label-content-name-mismatch',
        selector: '.variable-table button[aria-label^="Reveal "], .orphan-values button[aria-label^="Reveal "]',
        reason: 'the reveal buttons are named "Reveal {label} {n}" and "Reveal {key}" and read Show or Hide, as the editor gives them',
      },
    ],
  });

  await pickFromContextMenu(projectActions, ['Run']);
  await app.session.clickText('.runner button', 'Run');
  await waitFor('the run to finish', async () => /requests/.test((await text('[aria-label="Run summary"]')) ?? ''));
  // One line of --border between results, across the list from its left
  // edge; each result stays as high as its lines, a failed test's among them.
  const results = await app.session.execute(`${TOKEN_COLOUR}
    const border = tokenColour('--border');
    const list = document.querySelector('.run-results');
    const left = list.getBoundingClientRect().left + list.clientLeft;
    return Array.from(list.querySelectorAll(':scope > li:not(.run-results-spacer)'), (li) => {
      const line = getComputedStyle(li, '::before');
      const drawn = line.content !== 'none' && line.position === 'absolute' && line.borderTopStyle === 'solid' && line.borderTopColor === border;
      const from = li.getBoundingClientRect().left + parseFloat(line.left);
      return [drawn ? line.borderTopWidth : null, drawn && Math.abs(from - left) < 1, li.getBoundingClientRect().height / (li.querySelectorAll('.run-result-line, p, .run-result-tests > li').length * 20)];
    });`);
  assert.deepEqual(
    results,
    results.map((_, i) => (i === 0 ? [null, false, 1] : ['1px', true, 1])),
    'a 1px --border line from the left edge stands between results',
  );
  // Each result has its number in front of it, in the room the list keeps
  // at its left for them; the requests are listed in the interface's font.
  const gutters = JSON.parse(
    await app.session.execute(`${TOKEN_COLOUR}
      const list = document.querySelector('.run-results');
      const from = list.getBoundingClientRect().left + list.clientLeft;
      const bar = window.outerHeight - window.innerHeight;
      return JSON.stringify({
        background: tokenColour('--bg').match(/\\d+/g).slice(0, 3).map(Number),
        rects: Array.from(list.querySelectorAll(':scope > li:not(.run-results-spacer) > .run-result-line'), (line) => {
          const r = line.getBoundingClientRect();
          return { left: from + 2, right: r.left - 2, top: bar + r.top + 3, bottom: bar + r.bottom - 3 };
        }),
      });`),
  );
  const numbers = readPng(await app.saveScreenshot('runner-numbers.png'));
  assert.deepEqual(
    gutters.rects.map((r) => inked(numbers, r, gutters.background)),
    gutters.rects.map(() => true),
    'a number stands in front of each result',
  );
  assert.equal(await app.session.execute(INTERFACE_FONT, '.runner-request'), true, 'the runner’s requests in the interface’s font');
  await checkView(app, 'runner');

  await (await app.session.waitForElement('button[aria-label="Project settings"]')).click();
  await app.session.waitForElement('[aria-label="Project settings"] .settings-actions');
  await press(app, '[aria-label="Project settings"] .md-tabs [role="tab"]', 'Preview');
  await app.session.waitForElement('[aria-label="Project settings"] .md-rendered h1');
  assert.deepEqual(await app.session.execute(PREVIEW_LOOK, '[aria-label="Project settings"]'), ONE_LOOK, 'the project description’s preview looks as the request’s docs');
  await checkView(app, 'project-settings');

  await pickFromContextMenu(
    () => app.session.execute('document.querySelector(\'[role=treeitem][aria-label="Accounts"] > .tree-row\').dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, clientX: 40, clientY: 120 })); return null;'),
    ['Settings'],
  );
  await app.session.waitForElement('[aria-label="Folder settings"]');
  // At the window's first size, Save is in view without scrolling.
  const save = await app.session.execute(`
    const button = Array.from(document.querySelectorAll('[aria-label="Folder settings"] button')).find((b) => b.textContent === 'Save settings');
    const r = button.getBoundingClientRect();
    const at = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return { inView: r.top >= 0 && r.bottom <= window.innerHeight, onTop: at === button || button.contains(at),
             over: at ? at.tagName + '.' + Array.from(at.classList).join('.') : null, bottom: r.bottom, height: window.innerHeight };`);
  assert.deepEqual([save.inView, save.onTop], [true, true], `"Save settings" shows without scrolling: ${JSON.stringify(save)}`);
  await checkView(app, 'folder-settings');
});

test('each sheet', async () => {
  for (const [path, label, view] of [
    [['File', 'Import…'], 'Import project', 'sheet-import'],
    [['File', 'Export…'], 'Export project', 'sheet-export'],
    [['File', 'New project'], 'New project', 'sheet-new-project'],
    [['File', 'Share Project…'], 'Share Shop', 'sheet-share'],
    [['Account', 'New Workspace…'], 'New workspace', 'sheet-new-workspace'],
  ]) {
    await app.pickMenu(path);
    await openSheet(label);
    await checkView(app, view);
    await closeSheet();
  }

  // A refusal of the server, which the core writes in lower case, reads as
  // a sentence in the sheet.
  await vendor.control('POST', 'script', { method: 'POST', path: `/api/v1/workspaces/${team.id}/projects`, status: 500, body: { code: 'boom', message: 'the upload was refused' } });
  await app.pickMenu(['File', 'Share Project…']);
  await openSheet('Share Shop');
  await press(app, 'dialog .sheet-actions button', 'Share');
  await app.session.waitForElement('dialog[open] [role="alert"]');
  await checkView(app, 'sheet-share-refused');
  await closeSheet();

  // Sharing into a new workspace: its Name field and a person's row.
  await app.pickMenu(['File', 'Share Project…']);
  await openSheet('Share Shop');
  await choose(app, 'Workspace', 'New workspace…');
  await press(app, 'dialog button', 'Add person');
  await app.session.waitForElement(css('Role for person 1'));
  await checkView(app, 'sheet-share-new-workspace');
  await closeSheet();

  await pickFromContextMenu(projectActions, ['Rename']);
  await openSheet('Rename project');
  await checkView(app, 'sheet-rename-project');
  await closeSheet();

  // A conflict as the core reports one, its copy there to open, beside a
  // document a pass could not bring, whose long message the status bar
  // cuts; the conflicts sheet's Close keeps its size.
  const status = await invoke(app, 'get_sync_status', {});
  const shop = (await invoke(app, 'list_projects', {})).find((p) => p.name === 'Shop');
  await app.emit('sync://status', {
    ...status,
    state: 'idle',
    conflicts: [{ id: 'c1', kind: 'project', itemId: id(90), name: 'Shop', copyId: shop.id, reason: 'versionConflict', at: '2026-01-01T00:00:00Z' }],
    lastError: `the project "${'Quarterly reconciliation '.repeat(4).trim()}" is too large to download (72.1 MiB; the limit is 64 MiB) (id ${id(91)})`,
  });
  await app.session.waitForElement('.sync-indicator-problem');
  await checkView(app, 'sync-problem');
  await (await app.session.waitForElement('.sync-indicator-conflicts')).click();
  await openSheet('Sync conflicts');
  const close = await app.session.execute(`
    const button = Array.from(document.querySelectorAll('dialog[open] .sheet-actions button')).find((b) => b.textContent === 'Close');
    return button.getBoundingClientRect().width < button.closest('dialog').getBoundingClientRect().width / 2;`);
  assert.equal(close, true, 'Close is as wide as its text, not the sheet');
  await checkView(app, 'sheet-conflicts');
  await closeSheet();
});

test('test suites, members and invites', async () => {
  await choose(app, 'Project', '🔗 Team API');
  await invoke(app, 'create_suite', {
    projectId: TEAM_API,
    input: { name: 'Nightly checks', environmentId: null, requestIds: null, iterations: 1, data: [], delayMs: 0, schedule: '0 3 * * *', enabled: true, recipients: [], notify: 'never' },
  });
  await invoke(app, 'create_suite', {
    projectId: TEAM_API,
    input: { name: LONG_SUITE, environmentId: null, requestIds: null, iterations: 1, data: [], delayMs: 0, schedule: null, enabled: true, recipients: [], notify: 'never' },
  });
  await pickFromContextMenu(projectActions, ['Test suites']);
  await app.session.waitForText('.suites-list .suite-name', 'Nightly checks');
  await app.session.waitForText('.suites-list .suite-name', LONG_SUITE);
  await checkView(app, 'suites');
  // A run started by hand: its row in the history and the run view.
  await press(app, '.suite-actions button', 'Run now');
  await app.session.waitForElement('.suite-runs button .run-time');
  await app.session.waitForElement('.suite-run .suite-run-title');
  await checkView(app, 'suite-run');
  // The run ends on the server with a failed result whose error is long,
  // a failed test and a failed e-mail: each row keeps to its line, and the
  // whole error is the row's tooltip and the opened result's alert.
  const [started] = (await vendor.control('GET', 'runs')).slice(-1);
  const sent = { method: 'GET', url: `${server.url}/json`, headers: [], body: { mode: 'none' } };
  const answer = (status, statusText) => ({ status, statusText, headers: [], body: '', timeMs: 5, sizeBytes: 0 });
  const ran = (requestName, fields) => ({ requestId: TEAM_PING, requestName, prepared: sent, response: null, error: null, tests: [], console: [], preScriptError: null, testScriptError: null, ...fields });
  await vendor.control('POST', `runs/${started.id}/finish`, {
    status: 'failed',
    results: [
      { iteration: 0, run: ran('Create user', { response: answer(200, 'OK'), tests: [{ name: 'is created', passed: true, error: null }] }), bodyTruncated: false },
      { iteration: 0, run: ran('Look up the user who was just created, by their id and by their name', { prepared: { ...sent, method: '', url: '' }, error: LONG_ERROR }), bodyTruncated: false },
      {
        iteration: 1,
        run: ran('Create user', {
          response: answer(422, 'Unprocessable Entity: the user could not be created from the form that was sent'),
          tests: [{ name: 'is created with every field the form sent', passed: false, error: 'AssertionError: expected 422 to equal 201' }],
        }),
        bodyTruncated: false,
      },
    ],
    notification: 'failed',
    notificationError: '550 5.1.1 <ops@example.test>: Recipient address rejected: User unknown in virtual mailbox table',
    warnings: ['The data file has 3 rows but the suite runs 2 iterations: the last row was left out of the run'],
  });
  await app.session.waitForText('.suite-run-title .suite-status', 'Failed');
  await app.session.waitForText('.suite-result [role=alert]', `Request failed: ${LONG_ERROR}`);
  const failedRow = await app.session.execute(`
    const rows = document.querySelectorAll('.suite-results > li');
    const row = rows[1];
    const button = row.querySelector('button');
    const unpressed = document.querySelector('.suite-results button[aria-pressed="false"]');
    return {
      title: row.querySelector('.result-outcome').title,
      pressed: button.getAttribute('aria-pressed'),
      marked: getComputedStyle(button).backgroundColor !== getComputedStyle(unpressed).backgroundColor,
    };`);
  assert.deepEqual(failedRow, { title: `Error: ${LONG_ERROR}`, pressed: 'true', marked: true }, 'the failed result is chosen and drawn so, its whole outcome in the tooltip');
  await checkView(app, 'suite-run-failed');
  // The editor of a suite, with its fieldsets of requests and e-mails.
  await press(app, '.suite-actions button', 'Edit');
  await app.session.waitForElement('form.suite-editor fieldset');
  // The server reads "0 3 * * *" in UTC; its preview and the list write the
  // next run alike, in Berlin time, as this engine formats it.
  await app.session.waitForElement('.schedule-preview li');
  const times = JSON.parse(
    await app.session.execute(`
      const preview = document.querySelector('.schedule-preview');
      return JSON.stringify([preview.firstChild.textContent, 'Next run ' + preview.querySelector('li').textContent, document.querySelector('.suite-next-run').textContent]);`),
  );
  assert.equal(times[0], 'Next runs (Europe/Berlin):');
  assert.match(times[1], /^Next run [A-Z][a-z]\., \d\d\.\d\d\.\d{4}, 0[45]:00$/, '03:00 UTC in Berlin time (CET or CEST)');
  assert.equal(times[1], times[2], 'the preview’s first time is the list’s next run');
  assert.equal(await app.session.execute(INTERFACE_FONT, 'textarea[aria-label="Recipients"]'), true, 'the recipients, their placeholder too, in the interface’s font');
  await checkView(app, 'suite-editor');

  await app.pickMenu(['Account', 'Workspace Members', TEAM]);
  await app.session.waitForElement(`[aria-label="Members of ${TEAM}"] select`);
  await app.session.waitForText('.member-person', `${LONG_PERSON.name} (${LONG_PERSON.email})`);
  // "Delete workspace…" is a button as wide as its text, not a banner.
  const remove = await app.session.execute(`
    const panel = document.querySelector('.members-panel');
    const button = Array.from(panel.querySelectorAll('button')).find((b) => b.textContent === 'Delete workspace…');
    return [button.getBoundingClientRect().width, panel.getBoundingClientRect().width];`);
  assert.ok(remove[0] < remove[1] / 4, `"Delete workspace…" keeps its own width (${remove[0]} of ${remove[1]} px)`);
  await checkView(app, 'members');

  await invoke(app, 'create_invite', { email: `invited.${LONG_PERSON.email}` });
  await app.pickMenu(['Account', 'Invites…']);
  await app.session.waitForText('.invites-page td', `invited.${LONG_PERSON.email}`);
  await checkView(app, 'invites');
  await app.session.keys(Keys.Control, 'w');
});

// A name too long for its place is cut with an ellipsis, and the tree keeps
// the whole name as the row's tooltip.
test('long names in the switcher and the tree', async () => {
  await choose(app, 'Project', 'Shop');
  const cut = (css_) =>
    app.session.execute(
      `const el = document.querySelector(arguments[0]);
       return el && { text: el.textContent, title: el.title || el.closest('[title]')?.title || null, cut: el.scrollWidth > el.clientWidth, ending: getComputedStyle(el).textOverflow };`,
      css_,
    );
  await treeRow(app, `GET ${LONG_NAME}`);
  assert.deepEqual(await cut(`[role=treeitem][aria-label="GET ${LONG_NAME}"] .tree-name`), { text: LONG_NAME, title: LONG_NAME, cut: true, ending: 'ellipsis' });
  await invoke(app, 'create_project', { name: LONG_PROJECT });
  await app.emit('sync://changed', null);
  await app.session.waitForText('select[aria-label="Project"] option', LONG_PROJECT);
  await app.session.execute(
    `const select = document.querySelector('select[aria-label="Project"]');
     select.value = Array.from(select.options).find((o) => o.textContent === arguments[0]).value;
     select.dispatchEvent(new Event('change', { bubbles: true }));
     return null;`,
    LONG_PROJECT,
  );
  await app.session.waitForText('.project-switcher-label', LONG_PROJECT);
  const label = await cut('.project-switcher-label');
  const tooltip = await app.session.execute('return document.querySelector(\'select[aria-label="Project"]\').title;');
  assert.deepEqual([label.cut, label.ending, tooltip], [true, 'ellipsis', LONG_PROJECT]);
});

// A request named with 100,000 characters, as an imported or shared
// document may carry: its row lays out as much of the name as a line
// shows, cut with an ellipsis, its tooltip as much as a tooltip shows, and
// the tree beside a short name passes the checks.
test('a tree with a request named with 100,000 characters', async () => {
  const name = `Imported ${'order line '.repeat(10000)}`.slice(0, 100000);
  await seedProject(app, 'Imported', [requestItem(id(40), name), requestItem(id(41), 'Get order')]);
  await reload(app);
  await choose(app, 'Project', 'Imported');
  await treeRow(app, 'GET Get order');
  const row = await app.session.execute(`
    const el = document.querySelector('[role=treeitem][aria-label^="GET Imported order line"] .tree-name');
    return el && { text: el.textContent.length, start: el.textContent.slice(0, 20), title: el.title.length, cut: el.scrollWidth > el.clientWidth, ending: getComputedStyle(el).textOverflow,
                   rows: el.closest('.tree-row').getBoundingClientRect().height === document.querySelector('[role=treeitem][aria-label="GET Get order"] > .tree-row').getBoundingClientRect().height };`);
  assert.deepEqual(row, { text: 1000, start: name.slice(0, 20), title: 1001, cut: true, ending: 'ellipsis', rows: true }, 'the long name cut on its one row, its tooltip cut');
  await checkView(app, 'tree-name-100000');
});

// Copies the core kept of a shared project, named after it: a name typed
// into the switcher finds the shared project, whose option reads with a
// mark before its name; the conflicts sheet opens a copy; and the page's
// own list of many projects shows where each copy's name ends.
// Last of the file: it leaves more projects than the engine's select holds.
test('the switcher finds a shared project by its typed name, tells its copies apart, and the conflicts sheet opens one', async () => {
  const COPIES = ['Team API (conflicted copy 2026-01-01 12:00)', 'Team API (conflicted copy 2026-01-02 09:15)'];
  const copies = [];
  for (const name of COPIES) copies.push(await invoke(app, 'create_project', { name }));
  await app.emit('sync://changed', null);
  await app.session.waitForText('select[aria-label="Project"] option', COPIES[1]);
  await choose(app, 'Project', 'Shop');
  await app.session.waitForText('.project-switcher-label', 'Shop');
  const shown = () => app.session.execute("return document.querySelector('.project-switcher-label')?.textContent ?? null;");

  await app.focusWindow();
  await app.session.execute('document.querySelector(\'select[aria-label="Project"]\').focus(); return null;');
  await app.typeText('Team API');
  try {
    await waitFor('the shared project chosen', async () => (await shown()) === '🔗 Team API');
  } catch {
    // The engine's own list, which a typed space opens, is closed again.
    await app.pressKeys('Escape', { focus: false });
    assert.equal(await shown(), '🔗 Team API', 'a typed name finds the shared project');
  }

  const status = await invoke(app, 'get_sync_status', {});
  await app.emit('sync://status', {
    ...status,
    state: 'idle',
    lastError: null,
    conflicts: [{ id: 'c2', kind: 'project', itemId: TEAM_API, name: 'Team API', copyId: copies[1].id, reason: 'versionConflict', at: '2026-01-02T09:15:00Z' }],
  });
  await (await app.session.waitForElement('.sync-indicator-conflicts')).click();
  await openSheet('Sync conflicts');
  await press(app, 'dialog .conflict-list button', 'Open the copy');
  await waitFor('the copy shown', async () => (await shown()) === COPIES[1] && (await app.session.execute("return document.querySelector('dialog[open]') === null;")));

  // Past the engine's select: the page's own list, open on the copy.
  await app.session.executeAsync("for (let i = 0; i < 1000; ++i) await window.__QUORVANE__.invoke('create_project', { name: 'Filler ' + i }); return null;");
  await app.emit('sync://changed', null);
  const button = await app.session.waitForElement('button[aria-label="Project"]');
  await app.clickWithMouse(button);
  await app.session.waitForElement('[role="listbox"][aria-label="Project"]');
  // Each copy's name is cut, but not its end: no box from the one that
  // holds its last characters out to its row is narrower than its text.
  const ends = JSON.parse(
    await app.session.execute(`
      return JSON.stringify(Array.from(document.querySelectorAll('[role="listbox"][aria-label="Project"] [role="option"]'))
        .filter((row) => row.textContent.includes('(conflicted copy'))
        .map((row) => {
          const walker = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);
          let last = null;
          for (let node = walker.nextNode(); node; node = walker.nextNode()) last = node;
          let whole = true;
          for (let el = last.parentElement; el && row.contains(el); el = el.parentElement) whole &&= el.scrollWidth <= el.clientWidth;
          return [row.textContent, whole];
        }));`),
  );
  assert.deepEqual(ends, COPIES.map((name) => [name, true]), 'the end of each copy’s name in view');
  await checkView(app, 'project-switcher-copies');
  await app.pressKeys('Escape', { focus: false });
});
