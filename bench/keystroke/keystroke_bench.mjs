// Typing in the real program, key to painted frame.
//
// Each field is timed as bench/support/key_paint.mjs times it: single
// keys, each to its painted frame, then a burst of keys, from the last key
// to the frame that shows all of them, with the CPU time the burst took.
// Fields: the URL field of a request, its pre-request script editor holding
// 2,000 lines and its Markdown description (the Docs section's text area,
// holding a description of 40 lines), and the URL field of a long-used tab
// (long URLs with queries typed into it and sent, then sent 20 times more,
// with its Params rows and a response shown), beside the floor: the same on a bare
// page of one <input> in the same program and engine (its document
// replaced), and for the description a plain <textarea> of its size and
// font holding the same text added to the same page (the page's own frames
// cost a text area more than a bare page's do). Goals: per key ≤ floor + 8 ms, burst ≤ floor +
// 100 ms. Beside them the fields of credentials, where a key typed late
// sends a wrong request: the Auth fields of a request (Token, Username,
// Password, Key, Value) and the Token of a folder's and of the project's
// settings, against a header value of the same request; goal: per key ≤
// the header value + 2 ms, burst ≤ the header value's + 50 ms. Then the
// code editors, empty and holding a 5,000-line raw body or a 500-line
// pre-request script, beside a header value, with bursts of 80 keys about
// 9 ms apart; goal: burst ≤ the header value's + 50 ms. Each of a header
// value, the empty raw body and a raw body of one 500-character line also
// takes a burst of 80 keys of JSON (its quotes, braces, colons and
// capitals typed with Shift), printed beside the letters; goals: the
// empty body's burst ≤ 50 ms behind its last key, the long line's ≤ 100 ms.
// A header value and the empty body also take 80 capitals (Shift with each
// key, nothing that changes the highlighting), which tells Shift's own
// share from that of the keys JSON is made of.
// Printed as well: a bare <textarea> of the same text on the bare
// page, and a bare editable block of 2,000 lines, the engine's own share of
// an editor's key. And the URL field holding a URL of 20,000 variable
// references (past its bound a code editor of one line), beside the same
// field holding a short URL, 20 keys 10 ms apart in each; goal: burst ≤ 3×
// the short URL's + 100 ms. Printed beside them, the bare page's <input>
// holding the same long URL (the engine's own input lays its whole text out
// at every key).
//
//   node bench/keystroke/keystroke_bench.mjs [keys]   (BUILD_DIR as for the e2e tests)

import { loadavg } from 'node:os';
import { launch, run, startDisplay, startTestServer } from '../../apps/desktop/e2e/harness.mjs';
import { folderItem, reload, requestItem, seedProject, treeRow, waitForContextMenu } from '../../apps/desktop/e2e/steps.mjs';
import { measureKeys } from '../support/key_paint.mjs';
import { keysOf } from '../../apps/desktop/e2e/typingSteps.mjs';
import { waitFor } from '../../apps/desktop/e2e/webdriver.mjs';

const singles = Number(process.argv[2] ?? 40);
const BURST = 100;
const BURST_GAP_MS = 10;
const LINES = 2000;
const DOC_LINES = 40;
const LONG_URLS = 4;
const SENDS = 20;
const MARKS = 20000;
const MARKS_BURST = 20;

// Single keys, then a burst, into the field the keyboard is in; `kind` as
// for bench/support/key_paint.mjs.
const measure = (app, kind, env, { burst = BURST, gap = BURST_GAP_MS, burstKeys, text } = {}) =>
  measureKeys(app, kind, env, { singles, burst, gapMs: gap, burstKeys, text });

// A project with one request whose pre-request script has 2,000 lines; the
// first line is left empty for the keys.
function longScript() {
  const lines = [''];
  for (let i = 1; i < LINES; ++i) lines.push(`const value${i} = qor.variables.get("key${i}") ?? ${i}; // line ${i}`);
  return lines.join('\n');
}

// A request description of 40 lines of Markdown; the first line is left
// empty for the keys.
function longDescription() {
  const lines = [''];
  for (let i = 1; i < DOC_LINES; ++i) lines.push(i % 10 === 1 ? `## Part ${i}` : `- item ${i}: **bold**, \`code\` and a [link](https://example.test/${i})`);
  return lines.join('\n');
}

// A URL of MARKS references, missing and known ones in turn.
const MARKED_URL = `{{baseUrl}}/${Array.from({ length: MARKS - 1 }, (_, i) => (i % 2 === 0 ? `{{v${i % 100}}}` : '{{$guid}}')).join('/')}`;

// The caret at the very end of the focused text field.
const CARET_AT_END = `
  const field = document.activeElement;
  field.setSelectionRange(field.value.length, field.value.length);
  return field.selectionStart === field.value.length;`;

// Whether the caret stands at the very end of the line of the focused
// code editor.
const CARET_AT_LINE_END = `
  const selection = getSelection();
  const line = document.activeElement?.querySelector('.cm-line');
  if (!line || !selection.isCollapsed || !line.contains(selection.focusNode)) return false;
  const after = document.createRange();
  after.selectNodeContents(line);
  after.setStart(selection.focusNode, selection.focusOffset);
  return after.toString() === '';`;

// The caret at the very start of the focused text field.
const CARET_AT_START = `
  const field = document.activeElement;
  field.setSelectionRange(0, 0);
  return field.selectionStart === 0;`;

// A URL of about 300 characters with a query of 14 parameters, the last
// one's value ending in `tail`.
const longUrl = (server, tail) => `${server}/json?${Array.from({ length: 14 }, (_, i) => `param${i}=value${i}abcdefgh`).join('&')}${tail}`;

// Sends the shown request and waits for its answer to be drawn.
const SEND_AND_WAIT = `
  const before = document.querySelector('.response-summary')?.textContent ?? null;
  document.querySelector('.send-button').click();
  await new Promise((done) => {
    const look = () => {
      const button = document.querySelector('.send-button');
      if (button && !button.disabled && document.querySelector('.response-summary')) done();
      else requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  });
  return before;`;

// A tab used as for an hour: long URLs with queries typed into its URL
// field with real keys and sent, then sent again and again, with the
// Params rows of its query and the last response shown; its URL field then
// takes keys at its end, in the last parameter's value.
async function longUsedTab(app, server) {
  await app.session.execute('window.__bench = null; return null;');
  await (await treeRow(app, 'GET Long-used')).click();
  const url = await app.session.waitForElement('[aria-label="URL"]');
  await url.click();
  const { env } = await app.focusWindow();
  for (let i = 0; i < LONG_URLS; ++i) {
    await run('xdotool', ['key', 'ctrl+a', 'BackSpace'], { env });
    const typed = longUrl(server, `&typed=${i}`);
    await run('xdotool', ['type', '--delay', '1', typed], { env });
    await waitFor('the long URL typed', () => app.session.execute('return document.activeElement?.value === arguments[0];', typed));
    await app.session.executeAsync(SEND_AND_WAIT);
  }
  for (let i = 0; i < SENDS; ++i) await app.session.executeAsync(SEND_AND_WAIT);
  const rows = await app.session.execute(`return document.querySelectorAll('table[aria-label="Params"] tbody tr').length;`);
  if (rows !== 15) throw new Error(`the Params section shows ${rows} rows, not the query's 15`);
  await url.click();
  await run('xdotool', ['key', 'End'], { env });
  return measure(app, 'url', env);
}

async function programFields(display, server) {
  const app = await launch(display, 'keystroke-bench');
  try {
    await app.status();
    const request = {
      ...requestItem('0190e000-0000-7000-8000-000000000001', 'Typing'),
      description: longDescription(),
      scripts: { preRequest: longScript(), test: '' },
    };
    const longUsed = { ...requestItem('0190e000-0000-7000-8000-000000000002', 'Long-used'), url: longUrl(server, '') };
    const marked = { ...requestItem('0190e000-0000-7000-8000-000000000003', 'Marked'), url: MARKED_URL };
    await seedProject(app, 'Bench', [request, longUsed, marked]);
    await reload(app);
    await (await treeRow(app, 'GET Typing')).click();
    const { env } = await app.focusWindow();

    const url = await app.session.waitForElement('[aria-label="URL"]');
    await url.click();
    const urlField = await measure(app, 'url', env);
    await app.session.execute('window.__bench = null; return null;');
    const shortUrl = await measure(app, 'url', env, { burst: MARKS_BURST });

    await (await app.session.findByText('.request-sections [role="tab"]', 'Pre-request')).click();
    await app.session.waitForElement('.cm-content[aria-label="Pre-request script"]');
    // The caret at the very start, on the empty first line.
    await app.session.execute(`
      const content = document.querySelector('.cm-content[aria-label="Pre-request script"]');
      content.focus();
      const line = content.querySelector('.cm-line');
      const range = document.createRange();
      range.setStart(line, 0);
      range.collapse(true);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      return null;`);
    const lines = await app.session.execute("return document.querySelector('.cm-gutter.cm-lineNumbers')?.textContent.length > 0;");
    if (!lines) throw new Error('the script editor did not open');
    const editor = await measure(app, 'editor', env);

    await (await app.session.findByText('.request-sections [role="tab"]', 'Docs')).click();
    const docs = await app.session.waitForElement('textarea[aria-label="Request description"]');
    await docs.click();
    if (!(await app.session.execute(CARET_AT_START))) throw new Error('the description did not take the caret');
    const description = await measure(app, 'url', env);

    // A plain text area of the description's size and font holding the
    // same text, added to the same page (what a key costs the engine to
    // paint grows with the area).
    await app.session.execute(`
      const docs = document.querySelector('textarea[aria-label="Request description"]');
      const { width, height } = docs.getBoundingClientRect();
      const { font, padding } = getComputedStyle(docs);
      const area = document.body.appendChild(document.createElement('textarea'));
      area.id = 'plain-area';
      area.style.cssText = 'position: fixed; left: 8px; bottom: 8px; z-index: 10; box-sizing: border-box';
      Object.assign(area.style, { width: width + 'px', height: height + 'px', font, padding });
      area.value = arguments[0];
      return null;`, longDescription());
    await (await app.session.find('#plain-area')).click();
    if (!(await app.session.execute(CARET_AT_START))) throw new Error('the plain text area did not take the caret');
    const plainArea = await measure(app, 'url', env);
    await app.session.execute("document.getElementById('plain-area').remove(); return null;");

    const longUsedUrl = await longUsedTab(app, server);

    await app.session.execute('window.__bench = null; return null;');
    await (await treeRow(app, 'GET Marked')).click();
    // The field as drawn: the editor's text reaches far past it.
    await app.clickWithMouse(await app.session.waitForElement('.url-field'));
    await run('xdotool', ['key', 'End'], { env });
    await waitFor('the caret at the end of the long URL', () => app.session.execute(CARET_AT_LINE_END));
    const markedUrl = await measure(app, 'lineEnd', env, { burst: MARKS_BURST });
    return { urlField, shortUrl, editor, description, plainArea, longUsedUrl, markedUrl };
  } finally {
    await app.close().catch(() => {});
  }
}

// Clicks the field labelled `label` and times keys typed at its end.
async function fieldByLabel(app, label, env, options) {
  await app.session.execute('window.__bench = null; return null;');
  await app.clickWithMouse(await app.session.waitForElement(`input[aria-label="${label}"]`));
  await waitFor(`the keyboard in ${label}`, () => app.session.execute('return document.activeElement?.getAttribute("aria-label") === arguments[0];', label));
  // Keys timed by the text shown go at its end.
  if (options?.text !== undefined) await app.session.execute('const f = document.activeElement; f.setSelectionRange(f.value.length, f.value.length); return null;');
  return measure(app, 'url', env, options);
}

const chooseAuth = async (app, type) => {
  await app.session.clickText('select[aria-label="Auth type"] option', type);
  await app.session.waitForElement('.auth-editor input');
};

// A header value and the Auth fields of a request, then the Token of its
// folder's and of its project's settings.
async function credentialFields(display) {
  const app = await launch(display, 'keystroke-credentials');
  try {
    await app.status();
    const bearer = { type: 'bearer', token: '' };
    const request = {
      ...requestItem('0190e000-0000-7000-8000-000000000003', 'Signed'),
      headers: [{ key: 'X-Trace', value: '', enabled: true, description: '' }],
      auth: bearer,
    };
    const folder = { ...folderItem('0190e000-0000-7000-8000-000000000004', 'Secured', [request]), auth: bearer };
    await app.session.executeAsync(
      `const invoke = window.__QUORVANE__.invoke;
       const project = await invoke('create_project', { name: 'Bench' });
       await invoke('save_project', { project: { ...project, auth: args[1], items: args[0] } });`,
      [folder],
      bearer,
    );
    await reload(app);
    await (await treeRow(app, 'GET Signed')).click();
    const { env } = await app.focusWindow();
    const fields = {};
    await app.session.clickText('.request-sections [role="tab"]', 'Headers');
    fields.header = await fieldByLabel(app, 'Header 1 value', env);
    await app.session.clickText('.request-sections [role="tab"]', 'Auth');
    fields.token = await fieldByLabel(app, 'Token', env);
    await chooseAuth(app, 'Basic auth');
    fields.username = await fieldByLabel(app, 'Username', env);
    fields.password = await fieldByLabel(app, 'Password', env);
    await chooseAuth(app, 'API key');
    fields.key = await fieldByLabel(app, 'Key', env);
    fields.value = await fieldByLabel(app, 'Value', env);

    const shown = (await app.menus()).contextMenusShown;
    await app.clickWithMouse(await treeRow(app, 'Secured'), 3);
    await waitForContextMenu(app, shown + 1);
    await app.pickMenu(['Settings'], 'context');
    await app.session.waitForElement('section[aria-label="Folder settings"] input[aria-label="Token"]');
    fields.folderToken = await fieldByLabel(app, 'Token', env);
    await (await app.session.find('button[aria-label="Project settings"]')).click();
    await app.session.waitForElement('section[aria-label="Project settings"] input[aria-label="Token"]');
    fields.projectToken = await fieldByLabel(app, 'Token', env);
    return fields;
  } finally {
    await app.close().catch(() => {});
  }
}

// A raw JSON body of 5,000 lines, the keys going into its first member's
// string, and a script of 500 lines whose first line is left empty.
const BODY_LINES = 5000;
const SCRIPT_LINES = 500;
const NOTE_AT = '{"note": "'.length;
// The editors' burst: 80 keys about 9 ms apart, letters or JSON.
const EDITOR_BURST = { burst: 80, gap: 9 };
const JSON_80 = '{"Name": "Ada", "Role": "Admin", "Team": "Core", "City": "Oslo", "Kind": "User"}';
const JSON_BURST = { ...EDITOR_BURST, burstKeys: keysOf(JSON_80), text: JSON_80 };
// Capitals alone: Shift with every key, but no quote or brace that changes
// the highlighting, to tell Shift's own cost from that of what JSON types.
const CAPS_80 = 'QUORVANE'.repeat(10);
const CAPS_BURST = { ...EDITOR_BURST, burstKeys: keysOf(CAPS_80), text: CAPS_80 };
// A raw body of one line of 500 characters; the keys go at its end.
const LINE_500 = `{"note": "${'x'.repeat(488)}"}`;
function longBody() {
  const lines = ['{"note": "",'];
  for (let i = 1; i < BODY_LINES - 1; ++i) lines.push(`  "key${i}": {"id": ${i}, "name": "item ${i}", "tags": ["a", "b"]},`);
  lines.push('  "end": true}');
  return lines.join('\n');
}
const scriptOf = (count) => [''].concat(Array.from({ length: count - 1 }, (_, i) => `const value${i + 1} = qor.variables.get("key${i + 1}") ?? ${i + 1}; // line ${i + 1}`)).join('\n');

// The caret in the code editor of that label, `at` characters into its
// first line.
const CARET_IN_EDITOR = `
  const content = document.querySelector('.cm-content[aria-label="' + arguments[0] + '"]');
  content.focus();
  const line = content.querySelector('.cm-line');
  const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
  let node = walker.nextNode();
  let left = arguments[1];
  while (node && left > node.length) {
    left -= node.length;
    node = walker.nextNode();
  }
  const range = document.createRange();
  if (node) range.setStart(node, left);
  else range.setStart(line, 0);
  range.collapse(true);
  getSelection().removeAllRanges();
  getSelection().addRange(range);
  return document.activeElement === content;`;

// A header value, then the raw body and the pre-request script editors of
// a request holding empty ones and of one holding a 5,000-line body and a
// 500-line script, each in its section as a user opens it (the code panel
// open beside, as it is at first).
async function editorFields(display) {
  const app = await launch(display, 'keystroke-editors');
  try {
    await app.status();
    const short = {
      ...requestItem('0190e000-0000-7000-8000-000000000005', 'Short', 'POST'),
      headers: [{ key: 'X-Trace', value: '', enabled: true, description: '' }],
      body: { mode: 'raw', language: 'json', content: '' },
    };
    const long = {
      ...requestItem('0190e000-0000-7000-8000-000000000006', 'Long', 'POST'),
      body: { mode: 'raw', language: 'json', content: longBody() },
      scripts: { preRequest: scriptOf(SCRIPT_LINES), test: '' },
    };
    const json = { ...requestItem('0190e000-0000-7000-8000-000000000007', 'Json', 'POST'), body: { mode: 'raw', language: 'json', content: '' } };
    const line = { ...requestItem('0190e000-0000-7000-8000-000000000008', 'Line', 'POST'), body: { mode: 'raw', language: 'json', content: LINE_500 } };
    const caps = { ...requestItem('0190e000-0000-7000-8000-000000000009', 'Caps', 'POST'), body: { mode: 'raw', language: 'json', content: '' } };
    await seedProject(app, 'Bench', [short, long, json, line, caps]);
    await reload(app);
    await (await treeRow(app, 'POST Short')).click();
    const { env } = await app.focusWindow();
    const fields = {};
    await app.session.clickText('.request-sections [role="tab"]', 'Headers');
    fields.header = await fieldByLabel(app, 'Header 1 value', env, EDITOR_BURST);
    fields.headerJson = await fieldByLabel(app, 'Header 1 value', env, JSON_BURST);
    fields.headerCaps = await fieldByLabel(app, 'Header 1 value', env, CAPS_BURST);
    const inEditor = async (row, section, label, at, burst = EDITOR_BURST) => {
      await app.session.execute('window.__bench = null; return null;');
      await (await treeRow(app, row)).click();
      await app.session.clickText('.request-sections [role="tab"]', section);
      await app.session.waitForElement(`.cm-content[aria-label="${label}"]`);
      if (!(await app.session.execute(CARET_IN_EDITOR, label, at))) throw new Error(`the ${label} editor did not take the caret`);
      return measure(app, 'editor', env, burst);
    };
    fields.bodyEmpty = await inEditor('POST Short', 'Body', 'Raw body', 0);
    fields.bodyEmptyJson = await inEditor('POST Json', 'Body', 'Raw body', 0, JSON_BURST);
    fields.bodyEmptyCaps = await inEditor('POST Caps', 'Body', 'Raw body', 0, CAPS_BURST);
    fields.lineJson = await inEditor('POST Line', 'Body', 'Raw body', LINE_500.length, JSON_BURST);
    fields.scriptEmpty = await inEditor('POST Short', 'Pre-request', 'Pre-request script', 0);
    fields.bodyLong = await inEditor('POST Long', 'Body', 'Raw body', NOTE_AT);
    fields.scriptLong = await inEditor('POST Long', 'Pre-request', 'Pre-request script', 0);
    return fields;
  } finally {
    await app.close().catch(() => {});
  }
}

// The same engine's own cost: a bare page with one <input>, and one with an
// editable block of 2,000 lines (what a code editor's text is to the
// engine), each in the program's view with its document replaced.
async function floorFields(display) {
  const app = await launch(display, 'keystroke-floor');
  try {
    await app.status();
    await app.session.execute(`
      document.open();
      document.write('<!doctype html><meta charset=utf-8><input id=floor><textarea id=floor-area rows=12 cols=80></textarea><div id=floor-editable contenteditable spellcheck=false style="height:300px;overflow:auto;font:12px monospace;white-space:pre"></div>');
      document.close();
      const box = document.getElementById('floor-editable');
      for (let i = 0; i < ${LINES}; ++i) box.appendChild(document.createElement('div')).textContent = i === 0 ? '' : 'const value' + i + ' = ' + i + '; // line ' + i;
      box.firstChild.appendChild(document.createElement('br'));
      document.getElementById('floor-area').value = arguments[0];
      return null;`, longDescription());
    const input = await app.session.waitForElement('#floor');
    await input.click();
    const { env } = await app.focusWindow();
    const field = await measure(app, 'url', env);
    await (await app.session.find('#floor-area')).click();
    if (!(await app.session.execute(CARET_AT_START))) throw new Error('the bare text area did not take the caret');
    const area = await measure(app, 'url', env);
    await app.session.execute(`
      const line = document.querySelector('#floor-editable > div');
      document.getElementById('floor-editable').focus();
      const range = document.createRange();
      range.setStart(line, 0);
      range.collapse(true);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      return null;`);
    const editable = await measure(app, 'editable', env);
    await (await app.session.find('#floor')).click();
    await app.session.execute('const f = document.getElementById("floor"); f.value = arguments[0]; return null;', MARKED_URL);
    if (!(await app.session.execute(CARET_AT_END))) throw new Error('the bare input did not take the caret');
    const markedFloor = await measure(app, 'url', env, { burst: MARKS_BURST });
    return { field, area, editable, markedFloor };
  } finally {
    await app.close().catch(() => {});
  }
}

const screen = await startDisplay();
const server = await startTestServer();
try {
  const load = () => loadavg().map((l) => l.toFixed(2)).join(' ');
  const { field: floor, area, editable, markedFloor } = await floorFields(screen.display);
  const ours = await programFields(screen.display, server.url);
  const credentials = await credentialFields(screen.display);
  const editors = await editorFields(screen.display);
  const row = (name, m) =>
    `${name.padEnd(40)} per key median ${m.median.toFixed(1).padStart(6)} ms, p90 ${m.p90.toFixed(1).padStart(6)} ms; ` +
    `burst of ${m.keys} (typed over ${m.burstSpan.toFixed(0)} ms, ${(m.burstSpan / (m.keys - 1)).toFixed(1)} ms a key): last key painted after ${m.burst.toFixed(1).padStart(6)} ms, ` +
    `CPU ${m.cpu.toFixed(1)} ms a key (engine's main thread ${m.engineCpu.toFixed(1)} ms)`;
  console.log(`load average ${load()}`);
  console.log(row('floor (bare page, one <input>)', floor));
  console.log(row(`bare <textarea>, ${DOC_LINES} lines`, area));
  console.log(row(`bare editable block, ${LINES} lines`, editable));
  console.log(row('URL field', ours.urlField));
  console.log(row(`code editor, ${LINES} lines`, ours.editor));
  console.log(row(`plain <textarea> on the page, ${DOC_LINES} lines`, ours.plainArea));
  console.log(row(`Docs description, ${DOC_LINES} lines`, ours.description));
  console.log(row(`URL field, long-used tab (${SENDS + LONG_URLS} sends)`, ours.longUsedUrl));
  console.log(row('URL field, a short URL', ours.shortUrl));
  console.log(row(`URL field, a URL of ${MARKS} references`, ours.markedUrl));
  console.log(row(`bare <input>, a URL of ${MARKS} references`, markedFloor));
  const markedOk = ours.markedUrl.burst <= 3 * ours.shortUrl.burst + 100;
  console.log(
    `URL field of ${MARKS} references (${MARKED_URL.length} characters): burst ${markedOk ? 'meets' : 'misses'} 3× the short URL's + 100 ms ` +
      `(${ours.markedUrl.burst.toFixed(0)} ms against ${ours.shortUrl.burst.toFixed(0)} ms); per key ${(ours.markedUrl.median - ours.shortUrl.median).toFixed(1)} ms over it; ` +
      `the bare <input> of the same URL ${markedFloor.burst.toFixed(0)} ms`,
  );
  const CREDENTIALS = [
    ['request Token (bearer)', credentials.token],
    ['request Username (basic)', credentials.username],
    ['request Password (basic)', credentials.password],
    ['request Key (API key)', credentials.key],
    ['request Value (API key)', credentials.value],
    ['folder settings Token', credentials.folderToken],
    ['project settings Token', credentials.projectToken],
  ];
  console.log(row('header value', credentials.header));
  for (const [name, m] of CREDENTIALS) console.log(row(name, m));
  for (const [name, m, base] of [
    ['URL field', ours.urlField, floor],
    ['URL field of the long-used tab', ours.longUsedUrl, floor],
    ['code editor', ours.editor, floor],
    ['Docs description (floor: the plain <textarea> on the page)', ours.description, ours.plainArea],
  ]) {
    const keyOk = m.median <= base.median + 8;
    const burstOk = m.burst <= base.burst + 100;
    console.log(
      `${name}: per key ${keyOk ? 'meets' : 'misses'} floor + 8 ms (${(m.median - base.median).toFixed(1)} ms over the floor); ` +
        `burst ${burstOk ? 'meets' : 'misses'} floor + 100 ms (${(m.burst - base.burst).toFixed(1)} ms over the floor)`,
    );
  }
  const EDITORS = [
    ['raw body, empty', editors.bodyEmpty],
    ['pre-request script, empty', editors.scriptEmpty],
    [`raw body, ${BODY_LINES} lines`, editors.bodyLong],
    [`pre-request script, ${SCRIPT_LINES} lines`, editors.scriptLong],
  ];
  console.log(row('header value (beside the editors)', editors.header));
  for (const [name, m] of EDITORS) console.log(row(name, m));
  const JSON_FIELDS = [
    ['raw body, empty, JSON with Shift', editors.bodyEmptyJson, 50],
    ['raw body, one 500-character line, JSON with Shift', editors.lineJson, 100],
  ];
  console.log(row('header value, JSON with Shift', editors.headerJson));
  for (const [name, m] of JSON_FIELDS) console.log(row(name, m));
  console.log(row('header value, capitals with Shift', editors.headerCaps));
  console.log(row('raw body, empty, capitals with Shift', editors.bodyEmptyCaps));
  for (const [name, m, goal] of JSON_FIELDS) {
    console.log(
      `${name}: burst ${m.burst <= goal ? 'meets' : 'misses'} ${goal} ms behind the last key (${m.burst.toFixed(1)} ms; the header value's ${editors.headerJson.burst.toFixed(1)} ms); ` +
        `letters in the empty body ${editors.bodyEmpty.burst.toFixed(1)} ms`,
    );
  }
  for (const [name, m] of EDITORS) {
    const burstOk = m.burst <= editors.header.burst + 50;
    console.log(
      `${name}: burst ${burstOk ? 'meets' : 'misses'} header value + 50 ms (${(m.burst - editors.header.burst).toFixed(1)} ms over it); ` +
        `per key ${(m.median - editors.header.median).toFixed(1)} ms over the header value`,
    );
  }
  const header = credentials.header;
  for (const [name, m] of CREDENTIALS) {
    const keyOk = m.median <= header.median + 2;
    const burstOk = m.burst <= header.burst + 50;
    console.log(
      `${name}: per key ${keyOk ? 'meets' : 'misses'} header value + 2 ms (${(m.median - header.median).toFixed(1)} ms over it); ` +
        `burst ${burstOk ? 'meets' : 'misses'} header value + 50 ms (${(m.burst - header.burst).toFixed(1)} ms over it)`,
    );
  }
} finally {
  server.stop();
  screen.stop();
}
