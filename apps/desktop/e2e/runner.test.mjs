// A project run in the real program against the loopback test server: two
// requests over the three rows of a CSV file chosen in the runner, six
// result lines and the summary, still there after another tab was shown.

import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { e2e, startTestServer, useDisplay } from './harness.mjs';
import { reload, requestItem, seedProject, treeRow, waitForContextMenu } from './steps.mjs';
import { waitFor } from './webdriver.mjs';
import { choose } from './requestSteps.mjs';

const display = useDisplay();
let server;
before(async () => {
  server = await startTestServer();
});
after(() => server?.stop());

const STATUS_TEST = 'qor.test("status is 200", () => qor.expect(qor.response.code).to.equal(200));';

const resultLines = (app) =>
  app.session.execute("return Array.from(document.querySelectorAll('.run-results > li')).map((li) => [li.className, li.querySelector('.run-result-line').textContent]);");
const summary = (app) => app.session.execute("return document.querySelector('[aria-label=\"Run summary\"]')?.textContent ?? null;");

e2e('a project run over a CSV data file shows a line per request and iteration, and keeps them across a tab switch', display, async (app) => {
  const base = server.url;
  await app.status();
  const health = { ...requestItem('0190b000-0000-7000-8000-000000000001', 'Health'), url: `${base}/json`, scripts: { preRequest: '', test: STATUS_TEST } };
  const echo = { ...requestItem('0190b000-0000-7000-8000-000000000002', 'Echo user'), url: `${base}/echo?user={{user}}`, scripts: { preRequest: '', test: STATUS_TEST } };
  await seedProject(app, 'Shop', [health, echo]);
  await reload(app);

  await (await app.session.waitForElement('button[aria-label="Project actions"]:not([disabled])')).click();
  await waitForContextMenu(app, 1);
  await app.pickMenu(['Run'], 'context');
  await app.session.waitForElement('section.runner');

  // The data file, through the file chooser the field opens.
  const csv = join(app.dirs.base, 'users.csv');
  writeFileSync(csv, 'user\nann\nbob\ncid\n');
  await (await app.session.find('input[aria-label="Data file"]')).type(csv);
  await app.session.waitForText('.runner p', '3 data rows');
  assert.equal(await app.session.execute("return document.querySelector('input[aria-label=\"Iterations\"]').value;"), '3');

  await app.session.clickText('.runner button', 'Run');
  await waitFor('the summary', () => summary(app));
  const want = [];
  for (const [i, user] of ['ann', 'bob', 'cid'].entries()) {
    want.push(['pass', `Iteration ${i + 1} · Health · GET ${base}/json · 200 OK · 1/1 tests`]);
    want.push(['pass', `Iteration ${i + 1} · Echo user · GET ${base}/echo?user=${user} · 200 OK · 1/1 tests`]);
  }
  assert.deepEqual(await resultLines(app), want);
  assert.match(await summary(app), /^6 requests, 0 failed · 6 tests, 0 failed · \d+ ms$/);
  await app.saveScreenshot('runner-results.png');
  const seen = await (await fetch(`${base}/_requests`)).json();
  assert.deepEqual(
    seen.filter((r) => r.target.startsWith('/echo')).map((r) => r.target),
    ['/echo?user=ann', '/echo?user=bob', '/echo?user=cid'],
  );

  // Another tab and back: the run is still on screen.
  await (await treeRow(app, 'GET Health')).click();
  await app.session.waitForElement('[aria-label="Request editor"]');
  assert.equal(await app.session.execute("return document.querySelector('section.runner');"), null);
  await app.session.clickText('.open-tab-title', 'Runner · Shop');
  await app.session.waitForElement('section.runner');
  assert.deepEqual(await resultLines(app), want);
  assert.match(await summary(app), /^6 requests, 0 failed/);
});

// Where the summary stands once a run ends, in the window's own
// coordinates: whole above the status bar and on top where it is drawn.
const SUMMARY_PLACE = `
  const summary = document.querySelector('[aria-label="Run summary"]');
  const r = summary.getBoundingClientRect();
  const bar = document.querySelector('.shell-status').getBoundingClientRect();
  const at = document.elementFromPoint(r.left + 10, (r.top + r.bottom) / 2);
  return JSON.stringify({ top: r.top, bottom: r.bottom, bar: bar.top, onTop: at !== null && summary.contains(at) });`;

e2e('the totals of a run stand in view when it ends, with a data file and without, at 1280 × 820', display, async (app) => {
  const base = server.url;
  await app.status();
  const requests = Array.from({ length: 35 }, (_, i) => ({
    ...requestItem(`0190b200-0000-7000-8000-${String(i).padStart(12, '0')}`, `R${i}`),
    url: `${base}/json?i=${i}`,
    scripts: { preRequest: '', test: i < 5 ? 'qor.test("fails", () => qor.expect(1).to.equal(2));' : STATUS_TEST },
  }));
  await seedProject(app, 'Shop', requests);
  await reload(app);
  await app.session.setWindowRect({ width: 1280, height: 820 });
  await waitFor('the window at 1280 × 820', async () => {
    const rect = await app.session.windowRect();
    return rect.width === 1280 && rect.height === 820;
  });
  await (await app.session.waitForElement('button[aria-label="Project actions"]:not([disabled])')).click();
  await waitForContextMenu(app, 1);
  await app.pickMenu(['Run'], 'context');
  await app.session.waitForElement('section.runner');

  const runAndPlace = async (want) => {
    await app.session.clickText('.runner button', 'Run');
    await waitFor('the summary', async () => new RegExp(want).test((await summary(app)) ?? ''), { timeoutMs: 60000 });
    return JSON.parse(await app.session.execute(SUMMARY_PLACE));
  };
  const alone = await runAndPlace('^35 requests, 5 failed');
  const csv = join(app.dirs.base, 'rows.csv');
  writeFileSync(csv, 'user\nann\nbob\ncid\n');
  await (await app.session.find('input[aria-label="Data file"]')).type(csv);
  await app.session.waitForText('.runner p', '3 data rows');
  const withData = await runAndPlace('^105 requests, 15 failed');
  await app.saveScreenshot('runner-totals.png');
  for (const [name, place] of [
    ['without a data file', alone],
    ['with a data file', withData],
  ]) {
    assert.ok(place.bottom <= place.bar && place.onTop, `the totals ${name} in view above the status bar: ${JSON.stringify(place)}`);
  }
});

e2e('a run of requests that each have a pre-request and a test script runs to its summary', display, async (app) => {
  const base = server.url;
  await app.status();
  const requests = [];
  for (let i = 0; i < 300; i += 1) {
    const id = `0190b000-0000-7000-8000-${String(1000 + i).padStart(12, '0')}`;
    requests.push({
      ...requestItem(id, `R${i}`),
      url: `${base}/json?i=${i}`,
      scripts: { preRequest: "qor.variables.set('a', '1');", test: 'qor.test("t", () => qor.expect(1).to.eql(1));' },
    });
  }
  await seedProject(app, 'Scripted', requests);
  await reload(app);

  await (await app.session.waitForElement('button[aria-label="Project actions"]:not([disabled])')).click();
  await waitForContextMenu(app, 1);
  await app.pickMenu(['Run'], 'context');
  await app.session.waitForElement('section.runner');
  await app.session.clickText('.runner button', 'Run');
  await waitFor('the summary', () => summary(app), { timeoutMs: 120000 });
  assert.match(await summary(app), /^300 requests, 0 failed · 300 tests, 0 failed · \d+ ms$/);
  // The program is still there to answer.
  assert.ok(await app.status());
});

// The list of `selector` scrolled to `top` px (null: its end): the ms to
// the second frame after, the first drawn with what the scroll brought.
const scrollAndTime = (app, selector, top) =>
  app.session.executeAsync(
    `const [selector, top] = args;
     const list = document.querySelector(selector);
     const start = performance.now();
     list.scrollTop = top ?? list.scrollHeight;
     await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
     return performance.now() - start;`,
    selector,
    top,
  );

e2e('a project of 20,000 requests opens its runner, and a result of 100,000 failed tests scrolls, about as soon as small ones', display, async (app) => {
  const base = server.url;
  await app.status();
  const id = (n) => `0190b100-0000-7000-8000-${String(n).padStart(12, '0')}`;
  const failing = (n, count) => ({ ...requestItem(id(n), `Fails ${count}`), url: `${base}/json`, scripts: { preRequest: '', test: `for (let i = 0; i < ${count}; ++i) qor.test('t' + i, () => { throw new Error('no'); });` } });
  await seedProject(app, 'Many', Array.from({ length: 20000 }, (_, i) => ({ ...requestItem(id(100 + i), `R ${i}`), url: `${base}/json` })));
  await seedProject(app, 'Few', [failing(1, 100), failing(2, 100000)]);
  await reload(app);
  const openRunner = async () => {
    await (await app.session.waitForElement('button[aria-label="Project actions"]:not([disabled])')).click();
    await waitForContextMenu(app, 1);
    const start = Date.now();
    await app.pickMenu(['Run'], 'context');
    await app.session.waitForElement('section.runner .request-checklist li');
    await app.roundTrip();
    return Date.now() - start;
  };
  const checklist = () => app.session.execute("return Array.from(document.querySelectorAll('.request-checklist > li:not([aria-hidden])'), (li) => [li.querySelector('label').textContent, li.getBoundingClientRect().top - li.parentElement.firstElementChild.getBoundingClientRect().top]);");
  await choose(app, 'Project', 'Few');
  const few = await openRunner();
  await app.session.clickText('.runner button', 'Run');
  await waitFor('the summary', () => summary(app), { timeoutMs: 60000 });
  assert.match(await summary(app), /^2 requests, 2 failed · 100100 tests, 100100 failed/);
  // The middle of the small result, then of the large one: the lines in
  // view of each drawn, exactly where their places say.
  const RESULTS = '.run-results';
  const lineAt = (line) => scrollAndTime(app, RESULTS, line * 20);
  const small = await lineAt(50);
  const large = await lineAt(101 + 50000);
  const drawnTest = await app.session.execute(`
    const list = document.querySelector('${RESULTS}');
    const r = list.getBoundingClientRect();
    return [document.elementFromPoint(r.left + 60, r.top + 5)?.textContent ?? null, list.querySelectorAll('.run-result-tests > li').length];`);
  // The large result's own line is line 101, its failed tests follow.
  assert.equal(drawnTest[0], 't49999 — Error: no');
  assert.ok(drawnTest[1] < 300, `${drawnTest[1]} failed tests drawn`);

  await choose(app, 'Project', 'Many');
  const many = await openRunner();
  const rows = await checklist();
  assert.ok(rows.length < 200, `${rows.length} requests drawn`);
  assert.deepEqual(rows.slice(0, 2), [['GET R 0', 0], ['GET R 1', 24]]);
  await scrollAndTime(app, '.request-checklist', null);
  await waitFor('the last request drawn at its place', async () => {
    const drawn = await checklist();
    return drawn.at(-1)?.[0] === 'GET R 19999' && drawn.at(-1)[1] - drawn.at(-2)[1] === 24;
  });
  const figures = JSON.stringify({ few, many, small, large });
  assert.ok(many <= 3 * few + 100, `the runner of 20,000 requests within 3× the time of 2 and 100 ms, ${figures}`);
  assert.ok(large <= 3 * small + 100, `a frame in a result of 100,000 failed tests within 3× one in a result of 100 and 100 ms, ${figures}`);
});
