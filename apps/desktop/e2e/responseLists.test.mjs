// Scripts that record a test and a console line per item of an answer:
// with 200,000 items the response viewer shows its Tests and its
// Console about as soon as with 100 (each within 3× the time of 100 and
// 150 ms, measured in the same program), reads every entry as the short lists do,
// and scrolls to any of them, with the mouse's wheel and with the keys. A
// long test name or error and a console line of several lines are read
// whole, in rows of the list's width.

import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { e2e, run, startTestServer, useDisplay } from './harness.mjs';
import { median } from './previewSteps.mjs';
import { reload, requestItem, seedProject, treeRow } from './steps.mjs';
import { sendAndTime, showSectionAndTime } from './responseSteps.mjs';
import { pageMemory } from './suiteSteps.mjs';
import { checkView } from './checks.mjs';
import { press } from './requestSteps.mjs';
import { waitFor } from './webdriver.mjs';

const display = useDisplay();

let server;
before(async () => {
  server = await startTestServer();
});
after(() => server?.stop());

const id = (n) => `0190e100-0000-7000-8000-0000000000${String(n).padStart(2, '0')}`;
// A test per item of the answer, and a line per item before the request
// (each script has a time limit of its own).
const PER_ITEM = 'qor.response.json().forEach((item) => qor.test(`item ${item.id}`, () => {}));';
const logLines = (count) => `for (let i = 0; i < ${count}; ++i) console.log(\`item \${i}\`);`;
const items = (n, count) => ({
  ...requestItem(id(n), `Items ${count}`),
  url: `${server.url}/items?n=${count}`,
  scripts: { preRequest: logLines(count), test: PER_ITEM },
});

const LONG_NAME = `the answer lists every order of the shop with its lines, prices, taxes and the address it goes to ${'and more '.repeat(20)}end`;
const LONG_ERROR = `expected { id: 1, lines: [ 'tea', 'cake' ], total: 8, currency: 'EUR', shipped: false } to deeply equal { id: 1, lines: [ 'tea' ] } ${'x'.repeat(300)}`;
const MULTI_LINE = '{\n  "id": 1,\n  "lines": [\n    "tea"\n  ]\n}';
const LONG_SCRIPT = `qor.test(${JSON.stringify(LONG_NAME)}, () => { throw new Error(${JSON.stringify(LONG_ERROR)}); });
qor.test('short', () => {});
console.log(${JSON.stringify(MULTI_LINE)});
console.warn('ends with a line feed\\n');
console.error(${JSON.stringify('y'.repeat(2000))});`;

const RUNS = 3;
const MARGIN_MS = 150;

async function open(app, label) {
  await (await treeRow(app, label)).click();
  await app.session.waitForElement(`[role=tab][aria-selected="true"][aria-label="${label}"]`);
  await app.session.waitForElement('.send-button:not([disabled])');
}

// The entries drawn, in order: position, text, class and height in rows.
const drawn = (app, list) =>
  app.session.execute(
    `return Array.from(document.querySelectorAll(arguments[0] + ' > li:not([aria-hidden])'), (li) =>
       [Number(li.getAttribute('aria-posinset')), li.textContent, li.className, li.getBoundingClientRect().height / 20]);`,
    list,
  );

// The position of the entry at the top of the list's view.
const entryAtTop = (app, list) =>
  app.session.execute(
    `const list = document.querySelector(arguments[0]);
     const r = list.getBoundingClientRect();
     const li = document.elementFromPoint(r.left + 30, r.top + parseFloat(getComputedStyle(list).paddingTop) + 2)?.closest('li');
     return li ? Number(li.getAttribute('aria-posinset')) : null;`,
    list,
  );

e2e('200,000 tests and console lines show about as soon as 100 do, and every one of them can be reached', display, async (app) => {
  await app.status();
  await seedProject(app, 'Shop', [items(1, 100), items(2, 200000)]);
  await reload(app);

  const times = {};
  for (const count of [100, 200000]) {
    await open(app, `GET Items ${count}`);
    const shown = [];
    const console_ = [];
    for (let i = 0; i < RUNS; ++i) {
      const sent = await sendAndTime(app, '.response-tests li');
      shown.push(sent.fromAnswer);
      console_.push(await showSectionAndTime(app, 'console', '.response-console li'));
    }
    times[count] = { tests: median(shown), console: median(console_) };
    const labels = await app.session.execute("return Array.from(document.querySelectorAll('.response-viewer .tab-strip-list [role=tab]'), (t) => t.textContent);");
    assert.deepEqual(labels.slice(2, 4), [`Tests (${count}/${count})`, `Console (${count})`]);
  }
  // The margin keeps a frame's jitter and a collection on a busy machine
  // from failing a ratio of times of a few tens of milliseconds (on two
  // cores beside another test's program, 257 ms against 51 once, where
  // alone it is 84-126 against 57-73); an unwindowed list takes seconds.
  const within = (key) => times[200000][key] <= 3 * times[100][key] + MARGIN_MS;
  assert.ok(
    within('tests') && within('console'),
    `200,000 entries within 3× the time of 100 and ${MARGIN_MS} ms: tests ${times[200000].tests.toFixed(0)} ms against ${times[100].tests.toFixed(0)} ms, ` +
      `console ${times[200000].console.toFixed(0)} ms against ${times[100].console.toFixed(0)} ms`,
  );

  // The console's entries read as they were written, the tests' too.
  const console_ = '.response-console';
  assert.deepEqual((await drawn(app, console_)).slice(0, 2), [
    [1, '[log] item 0', 'console-log', 1],
    [2, '[log] item 1', 'console-log', 1],
  ]);

  // The wheel over the list, as a hand turns it, moves it on; then the keys,
  // from the X keyboard, to its end and back.
  const list = await app.session.find(console_);
  const { x, y, env } = await app.screenPoint(list);
  await run('xdotool', ['mousemove', '--sync', String(x), String(y), 'click', '--repeat', '5', '5'], { env });
  await waitFor('the list to scroll with the wheel', async () => (await entryAtTop(app, console_)) > 1);
  await run('xdotool', ['click', '1'], { env });
  await app.pressKeys('End');
  await waitFor('the last line at the end of the list', async () => (await drawn(app, console_)).some(([at, text]) => at === 200000 && text === '[log] item 199999'));
  await waitFor('the list scrolled to its end', () =>
    app.session.execute('const l = document.querySelector(arguments[0]); return l.scrollTop > 0 && l.scrollTop + l.clientHeight >= l.scrollHeight - 1;', console_),
  );
  await app.pressKeys('Home');
  await waitFor('the first line again', async () => (await entryAtTop(app, console_)) === 1);

  // Anywhere between, the entry at the top of the view is the one its
  // place stands for: what is left undrawn takes exactly its height.
  const lastAtTop = await app.session.execute('const l = document.querySelector(arguments[0]); return Math.floor((l.scrollHeight - l.clientHeight) / 20);', console_);
  for (const at of [100000, lastAtTop]) {
    await app.session.execute('document.querySelector(arguments[0]).scrollTop = arguments[1] * 20; return null;', console_, at);
    await waitFor(`line ${at + 1} at the top`, async () => (await entryAtTop(app, console_)) === at + 1);
    const lines = await drawn(app, console_);
    assert.ok(lines.length < 200, `${lines.length} lines drawn`);
    assert.deepEqual(lines.find(([n]) => n === at + 1), [at + 1, `[log] item ${at}`, 'console-log', 1]);
  }
});

e2e('a long test name, a long error and a console line of several lines are read whole, in rows of the list', display, async (app) => {
  await app.status();
  await seedProject(app, 'Shop', [{ ...requestItem(id(3), 'Long lines'), url: `${server.url}/json`, scripts: { preRequest: '', test: LONG_SCRIPT } }]);
  await reload(app);
  await open(app, 'GET Long lines');
  await (await app.session.find('.send-button')).click();
  await app.session.waitForElement('.response-tests li');

  // Whole, nothing past the list's width, and as many rows high as the
  // text takes at that width.
  const rows = (list) =>
    app.session.execute(
      `const list = document.querySelector(arguments[0]);
       const probe = list.appendChild(document.createElement('span'));
       probe.style.cssText = 'position: absolute; white-space: pre';
       probe.textContent = '0';
       const column = probe.getBoundingClientRect().width;
       probe.remove();
       const style = getComputedStyle(list);
       const columns = Math.floor((list.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight)) / column);
       return { columns, wide: list.scrollWidth > list.clientWidth, entries: Array.from(list.querySelectorAll(':scope > li'), (li) => [li.textContent, li.getBoundingClientRect().height / 20]) };`,
      list,
    );
  const tests = await rows('.response-tests');
  const failed = `FAIL ${LONG_NAME} — Error: ${LONG_ERROR}`;
  assert.equal(tests.wide, false, 'no test result runs past the list');
  assert.deepEqual(
    tests.entries.map(([text]) => text),
    [failed, 'PASS short'],
  );
  const [[, failedRows], [, shortRows]] = tests.entries;
  assert.ok(failedRows >= Math.ceil(failed.length / tests.columns) && failedRows <= Math.ceil((2 * failed.length) / tests.columns), `${failedRows} rows of ${tests.columns} columns`);
  assert.equal(shortRows, 1);

  await app.session.clickText('.response-viewer [role=tab]', 'Console (3)');
  await app.session.waitForElement('.response-console');
  const lines = await rows('.response-console');
  assert.equal(lines.wide, false, 'no console line runs past the list');
  const y = `[error] ${'y'.repeat(2000)}`;
  assert.deepEqual(lines.entries, [
    [`[log] ${MULTI_LINE}`, 6],
    ['[warn] ends with a line feed\n', 1],
    [y, Math.ceil(y.length / lines.columns)],
  ]);
  const innerText = await app.session.execute("return document.querySelector('.response-console > li').innerText;");
  assert.equal(innerText.replace(/\n$/, ''), `[log] ${MULTI_LINE}`, 'the lines of a message stand one under the other');
  await app.saveScreenshot('response-console-long-lines.png');
});

// The sent body of the small and the long request, one line each.
const BODY_KB = 1;
const BODY_MB = 5;
const oneLine = (bytes) => 'x'.repeat(bytes);
// A query parameter, so that the request opens on Params and not on its body.
const sending = (n, name, bytes) => ({
  ...requestItem(id(n), name, 'POST'),
  url: `${server.url}/json?to=request`,
  headers: [{ key: 'X-Order', value: 'tea', enabled: true, description: '' }],
  body: { mode: 'raw', language: 'text', content: oneLine(bytes) },
});
// With a header of a long value first.
const LONG_VALUE = 500;
const answering = (n, count) => ({ ...requestItem(id(n), `Headers ${count}`), url: `${server.url}/headers?n=${count}&long=${LONG_VALUE}` });
const SHOWN = 16384;
const CUT = 'Only the start of this long body is shown; Copy body copies all of it.';

// The rows of the headers table drawn: row index, name (its row header
// cell) and value.
const headerRows = (app) =>
  app.session.execute(`return Array.from(document.querySelectorAll('.response-headers tr:not([aria-hidden])'), (tr) =>
     [Number(tr.getAttribute('aria-rowindex')), tr.querySelector('th[scope=row]')?.textContent ?? null, tr.querySelector('td')?.textContent ?? null]);`);

e2e('20,000 answer headers and a sent body of 5 MB on one line show about as soon as 100 headers and 1 KB do', display, async (app) => {
  await app.status();
  await seedProject(app, 'Sections', [answering(4, 100), answering(5, 20000), sending(6, 'Small body', BODY_KB << 10), sending(7, 'Long body', BODY_MB << 20)]);
  await reload(app);
  const section = async (name, shown) => {
    const times = [];
    // From the Body section, where a new answer opens.
    for (let i = 0; i < RUNS; ++i) {
      if (i > 0) await showSectionAndTime(app, 'body', '.response-body');
      times.push(await showSectionAndTime(app, name, shown, { timeoutMs: 120000 }));
    }
    return median(times);
  };

  const headers = {};
  for (const count of [100, 20000]) {
    await open(app, `GET Headers ${count}`);
    await sendAndTime(app, '.response-summary');
    headers[count] = { ms: await section('headers', '.response-headers tbody tr'), page: pageMemory(app) };
    // In answer order, each name a row header cell beside its value.
    const rows = await headerRows(app);
    assert.deepEqual([rows[0], rows[1][1], rows[2], rows[3]], [[1, 'content-type', 'text/plain'], 'long', [3, 'h', '0'], [4, 'h', '1']]);
  }
  // The long value whole, in rows of its column: nothing past the table,
  // and as many rows high as its text takes at that width.
  const long = await app.session.execute(`
    const box = document.querySelector('.response-headers-box');
    const cell = document.querySelector('.response-headers tr[aria-rowindex="2"] td');
    const probe = box.appendChild(document.createElement('span'));
    probe.style.cssText = 'position: absolute; white-space: pre';
    probe.textContent = '0';
    const column = probe.getBoundingClientRect().width;
    probe.remove();
    return { text: cell.textContent, columns: Math.floor(cell.getBoundingClientRect().width / column), rows: cell.parentElement.getBoundingClientRect().height / 20, wide: box.scrollWidth > box.clientWidth };`);
  assert.equal(long.text.length, LONG_VALUE);
  assert.equal(long.wide, false, 'no header runs past the table');
  assert.ok(long.rows >= Math.ceil(LONG_VALUE / long.columns) && long.rows <= Math.ceil((2 * LONG_VALUE) / long.columns), `${long.rows} rows of ${long.columns} columns`);
  await checkView(app, 'response-headers-20000');
  // The keys reach the last one.
  await (await app.session.find('.response-headers-box')).click();
  await app.pressKeys('End');
  await waitFor('the last headers in view', async () => {
    const rows = await headerRows(app);
    const at = rows.findIndex(([n]) => n === 20002);
    return at >= 0 && JSON.stringify(rows.slice(at)) === JSON.stringify([[20002, 'h', '19999'], [20003, 'content-length', '7']]);
  });
  assert.ok((await headerRows(app)).length < 200, 'only the headers in view are drawn');

  const sent = {};
  for (const [name, bytes] of [['Small body', BODY_KB << 10], ['Long body', BODY_MB << 20]]) {
    await open(app, `POST ${name}`);
    await sendAndTime(app, '.response-summary');
    sent[bytes] = { ms: await section('request', '.response-request pre'), page: pageMemory(app) };
  }
  // Its start, saying so, and all of it copied.
  const shownBody = await app.session.execute("return document.querySelectorAll('.response-request pre')[1].textContent;");
  assert.equal(shownBody, oneLine(SHOWN));
  assert.equal(await app.session.execute("return document.querySelector('.response-request .cut-note').firstChild.textContent;"), CUT);
  await checkView(app, 'response-request-cut');
  await press(app, '.response-request .cut-note button', 'Copy body');
  await app.session.waitForText('.response-request .cut-note [role="status"]', 'Copied');
  const figures = JSON.stringify({ headers, sent });
  assert.ok(headers[20000].ms <= 3 * headers[100].ms + 100, `20,000 headers within 3× the time of 100 and 100 ms, ${figures}`);
  assert.ok(sent[BODY_MB << 20].ms <= 3 * sent[BODY_KB << 10].ms + 100, `a sent body of ${BODY_MB} MB within 3× the time of ${BODY_KB} KB and 100 ms, ${figures}`);
  // The page holds the texts, not their layout.
  assert.ok(headers[20000].page - headers[100].page < 100, `the page's memory with 20,000 headers shown, ${figures}`);
  assert.ok(sent[BODY_MB << 20].page - sent[BODY_KB << 10].page < 100, `the page's memory with the long body shown, ${figures}`);
});
