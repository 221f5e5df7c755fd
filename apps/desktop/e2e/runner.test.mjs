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
