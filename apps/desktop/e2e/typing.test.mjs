// A press acts on every key typed before it, however fast: credentials,
// the rows of a request, the auth of a folder and of the project,
// variables and names typed right before a click on Send, Save or a
// sheet's button are sent or saved whole, and stay in their fields. A
// click into the next field takes the keys after it. Each burst keeps the
// page busy from its first key, as a loaded machine does, so that the
// click reaches the page ahead of the keys typed before it. Keys and
// clicks are real ones, through the X server. The fields of signing in,
// sharing and suites go to the stand-in vendor server.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { e2e, run, startTestServer, useDisplay, webProcesses } from './harness.mjs';
import { choose, css, invoke, press, valueOf } from './requestSteps.mjs';
import { launchWithServer, useVendorServer } from './server.mjs';
import { folderItem, reload, requestItem, seedProject, treeRow, waitForContextMenu } from './steps.mjs';
import { PAINT_TIMER, burstLag, keysOf, letters, typeThenClick } from './typingSteps.mjs';
import { median } from './previewSteps.mjs';
import { waitFor } from './webdriver.mjs';

const display = useDisplay();
const { vendor, keyrings } = useVendorServer();

let server;
before(async () => {
  server = await startTestServer();
});
after(() => server?.stop());

const id = (n) => `0190f100-0000-7000-8000-0000000000${String(n).padStart(2, '0')}`;
const REQUEST = id(1);
const FOLDER = id(2);
const ENVIRONMENT = id(3);
const SEND = '.send-button';

const received = async () => (await fetch(`${server.url}/_requests`)).json();
const headerOf = (request, name) => request.headers.find(([key]) => key.toLowerCase() === name.toLowerCase())?.[1];

// The one request the server received after the first `count`.
async function sentAfter(count) {
  const all = await waitFor(`request ${count + 1} at the server`, async () => {
    const now = await received();
    return now.length > count ? now : null;
  });
  assert.equal(all.length, count + 1, 'one request for one click');
  return all[count];
}

// Clicks the field of `selector`, or takes the keyboard where the click
// before left it, and types `text` at the end of what it holds (in place
// of it with `replace`) followed at once by a click on the element of
// `target`.
async function typeThenClickOn(app, selector, text, target, { click = true, replace = false } = {}) {
  if (click) await app.clickWithMouse(await app.session.waitForElement(selector));
  await waitFor(`the keyboard in ${selector}`, () => app.session.execute('return document.activeElement?.matches(arguments[0]) ?? false;', selector));
  await app.session.execute('const f = document.activeElement; f.setSelectionRange(f.value.length, f.value.length); return null;');
  // In sight, as for a hand on the mouse (the suite's Save lies below the fold).
  const element = await app.session.waitForElement(target);
  await app.session.execute('arguments[0].scrollIntoView({ block: "nearest" }); return null;', element);
  await typeThenClick(app, [...(replace ? ['ctrl+a'] : []), ...keysOf(text)], element);
}

// Fields typed one after another, each burst ended by a click on the next
// field (whose keys come after that click) and the last by a click on
// `target`.
async function typeFieldsThenClick(app, fields, target, { replace = false } = {}) {
  for (const [i, [selector, text]] of fields.entries()) {
    await typeThenClickOn(app, selector, text, fields[i + 1]?.[0] ?? target, { click: i === 0, replace });
  }
}

async function expectValues(app, fields) {
  for (const [selector, text] of fields) assert.equal(await valueOf(app, selector), text, `${selector} holds every key typed into it`);
}

async function openRequest(app, request) {
  await app.status();
  const projectId = await seedProject(app, 'Shop', [folderItem(FOLDER, 'Accounts', [{ ...requestItem(REQUEST, 'Sign in'), ...request }])]);
  await reload(app);
  await (await treeRow(app, `${request.method ?? 'GET'} Sign in`)).click();
  return projectId;
}

const section = (app, name) => app.session.clickText('.request-sections [role="tab"]', name);

e2e('credentials typed right before a click on Send are sent whole', display, async (app) => {
  await openRequest(app, { url: `${server.url}/json?auth`, auth: { type: 'bearer', token: '' } });
  await section(app, 'Auth');
  const cases = [
    { type: 'Bearer token', fields: [[css('Token'), 'tok3nAbc9Xy']], header: ['Authorization', 'Bearer tok3nAbc9Xy'] },
    {
      type: 'Basic auth',
      fields: [
        [css('Username'), 'ada'],
        [css('Password'), 'pa55Word'],
      ],
      header: ['Authorization', `Basic ${Buffer.from('ada:pa55Word').toString('base64')}`],
    },
    {
      type: 'API key',
      fields: [
        [css('Key'), 'X-Api-Key'],
        [css('Value'), 'k3yValue77'],
      ],
      header: ['X-Api-Key', 'k3yValue77'],
    },
  ];
  for (const { type, fields, header } of cases) {
    await choose(app, 'Auth type', type);
    const count = (await received()).length;
    await typeFieldsThenClick(app, fields, SEND);
    const sent = await sentAfter(count);
    assert.equal(headerOf(sent, header[0]), header[1], `${type}: sent with every key typed before the click`);
    await expectValues(app, fields);
  }
});

e2e('rows typed right before a click on Send are sent whole', display, async (app) => {
  const empty = { key: '', value: '', enabled: true, description: '' };
  await openRequest(app, { method: 'POST', url: `${server.url}/json?`, headers: [empty], body: { mode: 'formData', fields: [empty] } });
  const cases = [
    {
      section: 'Headers',
      fields: [
        [css('Header 1 key'), 'X-Trace'],
        [css('Header 1 value'), 'tr4ce9'],
      ],
      sent: (r) => headerOf(r, 'X-Trace') === 'tr4ce9',
    },
    {
      section: 'Params',
      fields: [
        [css('Param 1 key'), 'page'],
        [css('Param 1 value'), 'p42x'],
      ],
      sent: (r) => r.target === '/json?page=p42x',
    },
    {
      section: 'Body',
      fields: [
        [css('Field 1 key'), 'title'],
        [css('Field 1 value'), 'f0rmValue'],
      ],
      sent: (r) => r.body.includes('name="title"\r\n\r\nf0rmValue\r\n'),
    },
    {
      section: 'Body',
      mode: 'URL-encoded',
      fields: [
        [css('Field 2 key'), 'kind'],
        [css('Field 2 value'), 'enc0ded'],
      ],
      sent: (r) => r.body === 'title=f0rmValue&kind=enc0ded',
    },
  ];
  for (const { section: name, mode, fields, sent } of cases) {
    await section(app, name);
    if (mode) {
      await app.session.clickText('.body-modes label', mode);
      await press(app, '.kv-table button', 'Add field');
    }
    const count = (await received()).length;
    await typeFieldsThenClick(app, fields, SEND);
    const request = await sentAfter(count);
    assert.ok(sent(request), `${fields.map(([s]) => s).join(', ')}: sent with every key typed before the click, as ${JSON.stringify(request)}`);
    await expectValues(app, fields);
  }
});

// A script of 500 lines.
const LONG_SCRIPT = Array.from({ length: 500 }, (_, i) => `const value${i} = qor.variables.get("key${i}") ?? ${i}; // line ${i}`).join('\n');

// The code editors hand what is typed on to the request once typing
// pauses: a send or a save pressed at once after a fast typist's burst, as
// its last key, still takes every key of it, in a long script too.
e2e('a send or a save pressed right after a burst in the body or a script editor takes every key', display, async (app) => {
  const projectId = await openRequest(app, {
    method: 'POST',
    url: `${server.url}/json?typed`,
    body: { mode: 'raw', language: 'json', content: '' },
    scripts: { preRequest: LONG_SCRIPT, test: '' },
  });
  const { env } = await app.focusWindow();
  const letters = Array.from({ length: 80 }, (_, i) => 'abcdefghijklmnopqrstuvwxyz'[i % 26]);
  // The keys at about 9 ms each (`key` adds about a millisecond of its
  // own), and the shortcut as the next of them.
  const burstThen = async (label, start, shortcut) => {
    await app.clickWithMouse(await app.session.waitForElement('.code-editor .cm-scroller'));
    await waitFor(`the keyboard in ${label}`, () => app.session.execute('return document.activeElement?.matches(arguments[0]) ?? false;', `.cm-content[aria-label="${label}"]`));
    await run('xdotool', ['key', start], { env });
    await run('xdotool', ['key', '--delay', '8', ...letters, shortcut], { env });
  };
  const typed = letters.join('');

  await section(app, 'Body');
  const count = (await received()).length;
  await burstThen('Raw body', 'ctrl+End', 'ctrl+Return');
  assert.equal((await sentAfter(count)).body, typed, 'the send took every key typed before it');

  const stored = async () => (await invoke(app, 'get_project', { id: projectId })).items[0].items[0];
  await section(app, 'Pre-request');
  const before = await stored();
  await burstThen('Pre-request script', 'ctrl+Home', 'ctrl+s');
  const saved = await waitFor('the script saved', async () => {
    const now = await stored();
    return now.scripts.preRequest !== before.scripts.preRequest ? now : null;
  });
  assert.deepEqual([saved.scripts.preRequest, saved.body.content], [`${typed}${LONG_SCRIPT}`, typed], 'the save took every key typed before it');
});

// A raw JSON body of 5,000 lines, its first member's string left empty
// for the keys, and a script of 500 lines whose first line is left empty.
const NOTE_AT = '{"note": "'.length;
const LONG_BODY = ['{"note": "",', ...Array.from({ length: 4998 }, (_, i) => `  "key${i}": {"id": ${i}, "name": "item ${i}", "tags": ["a", "b"]},`), '  "end": true}'].join('\n');
const SCRIPT_OF_500 = `\n${LONG_SCRIPT.split('\n').slice(1).join('\n')}`;
// A raw body of one line of 500 characters; the keys go at its end.
const LINE_500 = `{"note": "${'x'.repeat(488)}"}`;
// JSON as it is typed, every quote, brace, colon and capital with Shift:
// 80 keys, as many as a burst of letters.
const JSON_80 = '{"Name": "Ada", "Role": "Admin", "Team": "Core", "City": "Oslo", "Kind": "User"}';
// Letters are timed by the count of characters shown (they may go into
// the middle of a line), JSON by the text shown at its line's end (the
// editor puts closing quotes and braces in ahead of the keys).
const KEYS = {
  letters: { keys: letters(80), text: letters(80).join(''), timedBy: 'count' },
  json: { keys: keysOf(JSON_80), text: JSON_80, timedBy: 'text' },
};
// Bursts into each editor after one that lets the engine compile what
// typing there runs; the best of them counts. An empty editor's burst
// ends within twice the header value's lag (of the same keys) and 50 ms,
// one at the end of a 500-character line within twice and 100 ms, a long
// text's within twice and 400 ms (an editor writing its whole text out,
// widening it and scrolling at each key ends 560 to 1,350 ms behind for the
// body). Each bound also allows the lag that keys costing the page's main
// thread twice what a header value's key costs in the same test would
// build up over the burst at this spacing: beside a busy loop on every
// core every key costs more, the header value's too, and the header
// value's lag alone does not show it while its keys still fit between the
// next.
const TIMED_BURSTS = 3;
const BURST = { count: 80, gap: 9 };
const BURST_RATIO = 2;
const COST_RATIO = 2;
const BURST_MARGIN_MS = { empty: 50, line: 100, long: 400 };

// The time the page takes, median of five, to lay itself out again after
// a change in the code panel, as when a new snippet comes at a pause in
// typing (its hint's text grows by a space and is put back).
const PANEL_RELAYOUT = `
  const hint = document.querySelector('.snippet-panel .hint');
  const text = hint.textContent;
  const times = [];
  for (let i = 0; i < 5; ++i) {
    void document.body.offsetHeight;
    const start = performance.now();
    hint.textContent = text + ' '.repeat(i + 1);
    void document.body.offsetHeight;
    times.push(performance.now() - start);
  }
  hint.textContent = text;
  return times.sort((a, b) => a - b)[2];`;
const PANEL_RATIO = 2;
const PANEL_MARGIN_MS = 5;

// A fast typist's bursts, 80 keys about 9 ms apart, as the line typed
// grows wider than the editor: letters, and JSON typed with Shift for its
// quotes, braces, colons and capitals. In the empty raw body and script
// editors they end about as soon as in a header value, at the end of a
// 500-character line and in a 5,000-line body and a 500-line script not
// far behind; and what is saved is what was typed.
e2e('a burst typed into an empty body or script editor is painted about as soon as in a header value, and into a long one not far behind', display, async (app) => {
  await app.status();
  const header = { key: 'X-Trace', value: '', enabled: true, description: '' };
  const projectId = await seedProject(app, 'Shop', [
    { ...requestItem(id(4), 'Short', 'POST'), headers: [header], body: { mode: 'raw', language: 'json', content: '' } },
    { ...requestItem(id(5), 'Long', 'POST'), body: { mode: 'raw', language: 'json', content: LONG_BODY }, scripts: { preRequest: SCRIPT_OF_500, test: '' } },
    { ...requestItem(id(6), 'Json', 'POST'), body: { mode: 'raw', language: 'json', content: '' } },
    { ...requestItem(id(7), 'Line', 'POST'), body: { mode: 'raw', language: 'json', content: LINE_500 } },
  ]);
  await reload(app);
  await (await treeRow(app, 'POST Short')).click();
  const { env } = await app.focusWindow();
  // `count` bursts of `kind`'s keys after the `done` ones timed in the
  // same field.
  const [page] = webProcesses(app.pid);
  const bursts = async (field, kind, count, done = 0) => {
    const { keys, text, timedBy } = KEYS[kind];
    if (done === 0) await app.session.executeAsync(PAINT_TIMER, field, ...(timedBy === 'text' ? [text.repeat(1 + 2 * TIMED_BURSTS)] : []));
    const timed = [];
    for (let i = done; i < done + count; ++i) timed.push(await burstLag(app, env, { ...BURST, first: i * keys.length, page, keys }));
    return timed;
  };
  const lagsOf = (timed) => timed.map((b) => b.lag);

  await section(app, 'Headers');
  await app.clickWithMouse(await app.session.waitForElement(css('Header 1 value')));
  await waitFor('the keyboard in the header value', () => app.session.execute('return document.activeElement?.matches(arguments[0]);', css('Header 1 value')));
  // The header value's lag and cost a key, for each kind of keys.
  const headerBursts = {};
  for (const kind of Object.keys(KEYS)) {
    await app.session.execute('const f = document.activeElement; f.setSelectionRange(f.value.length, f.value.length); return null;');
    const timed = (await bursts('url', kind, 1 + TIMED_BURSTS)).slice(1);
    const cost = median(timed.map((b) => b.perKeyMs));
    headerBursts[kind] = { lag: Math.max(...lagsOf(timed)), cost, allowance: BURST.count * Math.max(0, COST_RATIO * cost - BURST.gap) };
  }
  const panelBeside = { header: await app.session.execute(PANEL_RELAYOUT) };

  // Each editor's bursts, timed once it has compiled; a page held up
  // for a moment by another process gets as many bursts again.
  const results = [];
  const editor = async (row, name, label, at, size, kind = 'letters') => {
    await (await treeRow(app, row)).click();
    await section(app, name);
    await app.clickWithMouse(await app.session.waitForElement('.code-editor .cm-scroller'));
    await waitFor(`the keyboard in ${label}`, () => app.session.execute('return document.activeElement?.matches(arguments[0]) ?? false;', `.cm-content[aria-label="${label}"]`));
    await run('xdotool', ['key', 'ctrl+Home', ...(at === 'end' ? ['End'] : Array(at).fill('Right'))], { env });
    const { lag, allowance } = headerBursts[kind];
    const allowed = BURST_RATIO * lag + BURST_MARGIN_MS[size] + allowance;
    const timed = await bursts('editor', kind, 1 + TIMED_BURSTS);
    if (Math.min(...lagsOf(timed.slice(1))) > allowed) timed.push(...(await bursts('editor', kind, TIMED_BURSTS, timed.length)));
    const lags = lagsOf(timed);
    results.push({ label: `${label} of ${row}, ${kind}`, lags, best: Math.min(...lags.slice(1)), allowed, cost: median(timed.slice(1).map((b) => b.perKeyMs)) });
    return KEYS[kind].text.repeat(lags.length);
  };
  // Saved with what was typed, and the stored request read back.
  const saved = async (n) => {
    const before = await invoke(app, 'get_project', { id: projectId });
    await run('xdotool', ['key', 'ctrl+s'], { env });
    const now = await waitFor('the request saved', async () => {
      const project = await invoke(app, 'get_project', { id: projectId });
      return JSON.stringify(project) !== JSON.stringify(before) ? project : null;
    });
    return now.items[n];
  };
  const typed = [];
  typed.push(await editor('POST Short', 'Body', 'Raw body', 0, 'empty'));
  typed.push(await editor('POST Short', 'Pre-request', 'Pre-request script', 0, 'empty'));
  const short = await saved(0);
  typed.push(await editor('POST Json', 'Body', 'Raw body', 0, 'empty', 'json'));
  const json = await saved(2);
  typed.push(await editor('POST Line', 'Body', 'Raw body', 'end', 'line', 'json'));
  const line = await saved(3);
  typed.push(await editor('POST Long', 'Body', 'Raw body', NOTE_AT, 'long'));
  panelBeside.longBody = await app.session.execute(PANEL_RELAYOUT);
  typed.push(await editor('POST Long', 'Pre-request', 'Pre-request script', 0, 'long'));
  const long = await saved(1);
  assert.deepEqual(
    [short.body.content, short.scripts.preRequest, json.body.content, line.body.content, long.body.content, long.scripts.preRequest],
    [typed[0], typed[1], typed[2], `${LINE_500}${typed[3]}`, `${LONG_BODY.slice(0, NOTE_AT)}${typed[4]}${LONG_BODY.slice(NOTE_AT)}`, `${typed[5]}${SCRIPT_OF_500}`],
    'what was typed is saved',
  );
  // A long body open beside the code panel does not make a change in the
  // panel cost the whole page's layout.
  assert.ok(
    panelBeside.longBody <= PANEL_RATIO * panelBeside.header + PANEL_MARGIN_MS,
    `a change in the code panel beside the 5,000-line body laid the page out in ${panelBeside.longBody.toFixed(1)} ms, beside a header value in ${panelBeside.header.toFixed(1)} ms`,
  );
  const report = results
    .map(({ label, lags, allowed, cost }) => `${label} ${lags.map((l) => l.toFixed(0)).join(', ')} ms (at most ${allowed.toFixed(0)}; ${cost.toFixed(1)} ms a key)`)
    .join('; ');
  const headers = Object.entries(headerBursts)
    .map(([kind, { lag, cost, allowance }]) => `${kind} ${lag.toFixed(0)} ms behind, ${cost.toFixed(1)} ms a key (allowing ${allowance.toFixed(0)} ms)`)
    .join('; ');
  console.log(`header value: ${headers}; ${report}`);
  assert.ok(
    results.every(({ best, allowed }) => best <= allowed),
    `the last key of a burst painted within ${BURST_RATIO}× the header value's lag for the same keys and ${BURST_MARGIN_MS.empty} ms, ${BURST_MARGIN_MS.line} ms at the end of a 500-character line or ${BURST_MARGIN_MS.long} ms for a long text, and the lag of keys costing ${COST_RATIO}× the header value's (the first burst in each to compile); header value: ${headers}; ${report}`,
  );
});

const storedProject = async (app, projectId) => invoke(app, 'get_project', { id: projectId });

// Waits for `read` to answer something other than `before`.
const changedFrom = (what, before, read) =>
  waitFor(what, async () => {
    const now = await read();
    return JSON.stringify(now) !== JSON.stringify(before) ? now : null;
  });

e2e('settings and variables typed right before a click on Save are saved whole', display, async (app) => {
  const variable = { key: '', value: '', enabled: true, secret: false };
  const projectId = await openRequest(app, { url: `${server.url}/json` });
  const seeded = await storedProject(app, projectId);
  await invoke(app, 'save_project', { project: { ...seeded, auth: { type: 'bearer', token: '' }, variables: [variable], items: [{ ...seeded.items[0], auth: { type: 'bearer', token: '' } }] } });
  await invoke(app, 'save_environment', { environment: { id: ENVIRONMENT, name: 'Local', projectId, variables: [variable], verifyTls: true } });
  await reload(app);
  const saveSettings = '.settings-actions button';
  const folderOf = (project) => project.items[0];
  const variableFields = (label) => [
    [css(`${label} 1 key`), 'host'],
    [css(`${label} 1 initial value`), 'init1al'],
    [css(`${label} 1 current value`), 'curr3nt'],
  ];
  // The variable and its current value as stored.
  const variableOf = async (variables, scope, ownerId) => {
    const values = await invoke(app, 'get_local_values', { scope, ownerId });
    const [first] = variables;
    return [first.key, first.value, values[first.id ?? first.key] ?? null];
  };
  const savedVariable = ['host', 'init1al', 'curr3nt'];
  const cases = [
    {
      name: 'the folder’s Token',
      open: async () => {
        const shown = (await app.menus()).contextMenusShown;
        await app.clickWithMouse(await treeRow(app, 'Accounts'), 3);
        await waitForContextMenu(app, shown + 1);
        await app.pickMenu(['Settings'], 'context');
        await app.session.waitForElement('section[aria-label="Folder settings"]');
      },
      fields: [[css('Token'), 'f0lderTok']],
      press: saveSettings,
      stored: async () => folderOf(await storedProject(app, projectId)).auth,
      expected: { type: 'bearer', token: 'f0lderTok' },
    },
    {
      name: 'the project’s Token',
      open: async () => {
        await (await app.session.find('button[aria-label="Project settings"]')).click();
        await app.session.waitForElement('section[aria-label="Project settings"]');
      },
      fields: [[css('Token'), 'pr0jectTok']],
      press: saveSettings,
      stored: async () => (await storedProject(app, projectId)).auth,
      expected: { type: 'bearer', token: 'pr0jectTok' },
    },
    {
      name: 'a project variable',
      fields: variableFields('Variable'),
      press: saveSettings,
      stored: async () => variableOf((await storedProject(app, projectId)).variables, 'project', projectId),
      expected: savedVariable,
    },
    {
      name: 'an environment variable',
      open: async () => {
        await choose(app, 'Environment', 'Manage environments…');
        await press(app, '.env-nav-item', 'Local');
        await app.session.waitForElement(css('Variable 1 key'));
      },
      fields: variableFields('Variable'),
      press: '.env-editor-head button',
      stored: async () => variableOf((await invoke(app, 'list_environments', { projectId }))[0].variables, 'environment', ENVIRONMENT),
      expected: savedVariable,
    },
    {
      name: 'a global',
      open: async () => {
        await press(app, '.env-nav button', 'Globals');
        await press(app, '.variable-table button', 'Add global');
      },
      fields: variableFields('Global'),
      press: '.globals-editor .env-editor-foot button',
      stored: async () => {
        const globals = await invoke(app, 'get_globals', {});
        return globals.length === 0 ? null : variableOf(globals, 'globals', '');
      },
      expected: savedVariable,
    },
  ];
  for (const { name, open, fields, press: target, stored, expected } of cases) {
    await open?.();
    const before = await stored();
    await typeFieldsThenClick(app, fields, target);
    assert.deepEqual(await changedFrom(`${name} saved`, before, stored), expected, `${name}: saved with every key typed before the click`);
    await expectValues(app, fields);
  }
});

e2e('a project’s name typed right before a click on Create is the one made', display, async (app) => {
  await app.status();
  await app.pickMenu(['File', 'New project']);
  await typeThenClickOn(app, css('Project name'), 'Ledger2026', 'dialog button.primary');
  const names = await waitFor('the new project', async () => {
    const listed = (await invoke(app, 'list_projects', {})).map((p) => p.name);
    return listed.length > 0 ? listed : null;
  });
  assert.deepEqual(names, ['Ledger2026']);
});

test('the server’s address, a workspace’s name and a suite typed right before a click are the ones used', async () => {
  const app = await launchWithServer(display(), vendor, 'typing-server', keyrings);
  let failed = true;
  try {
    // The server's address typed over an old one.
    const old = 'http://127.0.0.1:9';
    await invoke(app, 'set_server_settings', { baseUrl: old });
    await vendor.control('POST', 'sign-in-as', { email: 'ada@example.test' });
    await app.session.clickText('button.account-menu-button', 'Sign in');
    const address = 'dialog[aria-label="Sign in to Quorvane"] input';
    await waitFor('the stored address', async () => (await valueOf(app, address)) === old);
    await typeThenClickOn(app, address, vendor.url, 'dialog button.primary', { replace: true });
    await waitFor('signed in', async () => (await app.session.execute("return document.querySelector('button.account-menu-button')?.textContent ?? null;")) === 'Ada');
    assert.equal((await invoke(app, 'get_server_settings', {})).baseUrl, vendor.url);

    // Shared into a new workspace under the name typed.
    const projectId = await seedProject(app, 'Shop', [{ ...requestItem(REQUEST, 'Sign in'), url: `${server.url}/json` }]);
    await reload(app);
    await treeRow(app, 'GET Sign in');
    await app.pickMenu(['File', 'Share Project…']);
    await app.session.waitForElement('dialog select[aria-label="Workspace"] option');
    await choose(app, 'Workspace', 'New workspace…');
    await typeThenClickOn(app, 'dialog input[aria-label="Name"]', 'Typ3dTeam', 'dialog button.primary', { replace: true });
    await waitFor('the share sheet to close', () => app.session.execute('return document.querySelector("dialog[open]") === null;'));
    assert.ok((await invoke(app, 'list_workspaces', {})).some((w) => w.name === 'Typ3dTeam'), 'the workspace has the name typed');

    // A suite: its name, runs, delay, recipients and schedule.
    await (await app.session.waitForElement('button[aria-label="Project actions"]:not([disabled])')).click();
    await waitForContextMenu(app, 1);
    await app.pickMenu(['Test suites'], 'context');
    await app.session.clickText('.suites-list button', 'New suite');
    await choose(app, 'Schedule', 'Custom…');
    const fields = [
      ['.suite-editor input[aria-label="Name"]', 'Nightly5'],
      ['.suite-editor input[aria-label="Iterations"]', '3'],
      ['.suite-editor input[aria-label="Delay (ms)"]', '250'],
      ['.suite-editor textarea[aria-label="Recipients"]', 'ops@example.test'],
      ['.suite-editor input[aria-label="Cron expression"]', '30 7 * * 1-5'],
    ];
    await typeFieldsThenClick(app, fields, '.suite-editor-actions button.primary', { replace: true });
    const [summary] = await waitFor('the suite saved', async () => {
      const suites = await invoke(app, 'list_suites', { projectId });
      return suites.length > 0 ? suites : null;
    });
    const suite = await invoke(app, 'get_suite', { suiteId: summary.id });
    assert.deepEqual(
      [suite.name, suite.iterations, suite.delayMs, suite.recipients, suite.schedule],
      ['Nightly5', 3, 250, ['ops@example.test'], '30 7 * * 1-5'],
      'the suite saved with every key typed before the click',
    );
    await expectValues(app, fields);
    failed = false;
  } finally {
    if (failed) await app.saveScreenshot('failed-typing-server.png').catch(() => {});
    await app.close();
  }
});
