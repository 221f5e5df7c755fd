// Keys in the editors as a user's hands meet them: a row added by its
// button takes the keys typed next in its key field, in every table that
// adds rows; and in the response body Ctrl+End and Ctrl+Home go to the end
// and the start of the text. Clicks and keys are real ones, through the X
// server, the keys typed at once after the click.

import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { e2e, startTestServer, useDisplay } from './harness.mjs';
import { choose, css, press, valueOf } from './requestSteps.mjs';
import { reload, requestItem, seedProject, treeRow } from './steps.mjs';
import { waitFor } from './webdriver.mjs';

const display = useDisplay();

let server;
before(async () => {
  server = await startTestServer();
});
after(() => server?.stop());

const AUDIT = '0190f200-0000-7000-8000-000000000001';

async function openAudit(app, url) {
  await app.status();
  await seedProject(app, 'Shop', [{ ...requestItem(AUDIT, 'Audit'), url }]);
  await reload(app);
  await (await treeRow(app, 'GET Audit')).click();
  await app.session.waitForElement('.open-tab-button[aria-selected="true"][aria-label="GET Audit"]');
}

// A click on the add button with the mouse and, right after it, a word on
// the keyboard: the word is in the new row's key field, which keeps the
// focus.
async function addAndType(app, button, field, word) {
  await app.clickWithMouse(await app.session.findByText('button', button));
  await app.typeText(word);
  await waitFor(`${button}: "${word}" typed in ${field}`, async () => (await valueOf(app, css(field))) === word);
  assert.equal(await app.session.execute('return document.activeElement?.getAttribute("aria-label") ?? null;'), field, `${button}: the focus in ${field}`);
}

e2e('a row added by its button takes the keys typed next in its key field', display, async (app) => {
  await openAudit(app, `${server.url}/json`);
  await press(app, '.request-sections [role="tab"]', 'Params');
  await addAndType(app, 'Add param', 'Param 1 key', 'page');
  await press(app, '.request-sections [role="tab"]', 'Headers');
  await addAndType(app, 'Add header', 'Header 1 key', 'Accept');
  await addAndType(app, 'Add header', 'Header 2 key', 'Origin');
  await press(app, '.request-sections [role="tab"]', 'Body');
  await (await app.session.findByText('.body-modes label', 'Form data')).click();
  await addAndType(app, 'Add field', 'Field 1 key', 'avatar');

  await choose(app, 'Environment', 'Manage environments…');
  await press(app, 'button', 'New environment');
  await app.session.waitForElement(css('Environment name'));
  await addAndType(app, 'Add variable', 'Variable 1 key', 'host');
  await addAndType(app, 'Add variable', 'Variable 2 key', 'token');
  await press(app, '.env-nav button', 'Globals');
  await app.session.waitForElement(css('Globals'));
  await addAndType(app, 'Add global', 'Global 1 key', 'region');
});

e2e('Ctrl+End and Ctrl+Home in the response body go to its end and its start', display, async (app) => {
  await openAudit(app, `${server.url}/big-json?mb=1`);
  await (await app.session.waitForElement('.send-button:not([disabled])')).click();
  const body = await app.session.waitForElement('.code-view[aria-label="Response body"]');
  // Where the body stands: its scroll position against the end, and its
  // last line drawn (the view draws only the lines in view).
  const place = () =>
    app.session.execute(`
      const view = document.querySelector('.code-view[aria-label="Response body"]');
      const lines = view.querySelectorAll('.code-line');
      return { top: view.scrollTop, end: view.scrollTop + view.clientHeight >= view.scrollHeight - 1, last: lines[lines.length - 1]?.textContent ?? null };`);
  const { lines, last } = await app.session.execute(`
    const view = document.querySelector('.code-view[aria-label="Response body"]');
    return { lines: Number(view.dataset.lines), last: view.querySelector('.code-line').textContent };`);
  assert.ok(lines > 1500, `a body of more lines than the view draws at once (${lines})`);
  assert.equal(last, '[');

  await app.clickWithMouse(body);
  await waitFor('the body with the keyboard', () => app.session.execute("return document.activeElement?.matches('.code-view') ?? false;"));
  await app.pressKeys('ctrl+End');
  await waitFor('the end of the body in view', async () => {
    const now = await place();
    return now.end && now.last === ']';
  });
  await app.pressKeys('ctrl+Home');
  await waitFor('the start of the body in view', async () => (await place()).top === 0);
});
