// The main road through the real program: an environment with a secret, a
// request that uses it, sent to the loopback test server, read in the
// response viewer, saved, kept from closing, saved as an example and shown
// as a snippet.

import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { e2e, startTestServer, useDisplay } from './harness.mjs';
import { choose, css, invoke, press, textOf, typeInto, valueOf } from './requestSteps.mjs';
import { waitFor } from './webdriver.mjs';

const display = useDisplay();
const SECRET = 's3cr3t-token-value';
const MASK = '••••••';

let server;
let serverUrl;
before(async () => {
  server = await startTestServer();
  serverUrl = server.url;
});
after(() => server?.stop());

// The requests the server saw whose path starts with `path`.
async function seen(path) {
  const list = await (await fetch(`${serverUrl}/_requests`)).json();
  return list.filter((r) => r.target.startsWith(path));
}

// The page-wide send and save signals from now on (one listener per page,
// however often asked).
const listenToCommands = (app) =>
  app.session.execute(`
    window.__commands = [];
    if (!window.__listening) window.addEventListener('quorvane:command', (e) => window.__commands.push(e.detail));
    window.__listening = true;
    return null;`);
const commands = (app) => app.session.execute('return window.__commands;');

async function answerDialog(app, answer) {
  const [dialog] = await waitFor('a dialog', async () => ((await app.dialogs()).length ? app.dialogs() : null));
  await app.answerDialog(answer);
  return dialog;
}

async function createProjectWithRequest(app) {
  await app.status();
  await press(app, 'button', 'Create project');
  await typeInto(app, css('Project name'), 'Shop');
  await press(app, '.sheet button', 'Create');
  await (await app.session.waitForElement(`${css('New request')}:not([disabled])`)).click();
  await app.session.waitForElement(css('Request editor'));
}

e2e('an environment, a request using it, one send, the response, save, examples and the snippet', display, async (app) => {
  await createProjectWithRequest(app);

  // The environment, from the toolbar's selector.
  await choose(app, 'Environment', 'Manage environments…');
  await press(app, 'button', 'New environment');
  const name = await app.session.waitForElement(css('Environment name'));
  await app.session.execute("document.querySelector('[aria-label=\"Environment name\"]').select(); return null;");
  await name.type('Local');
  await press(app, 'button', 'Add variable');
  await typeInto(app, css('Variable 1 key'), 'host');
  await typeInto(app, css('Variable 1 initial value'), serverUrl);
  await press(app, 'button', 'Add variable');
  await typeInto(app, css('Variable 2 key'), 'token');
  await typeInto(app, css('Variable 2 initial value'), SECRET);
  await (await app.session.find(css('Variable 2 secret'))).click();
  await press(app, 'button', 'Save environment');
  await app.session.waitForText('[role="status"]', 'Saved');
  await choose(app, 'Environment', 'Local');
  await waitFor('the active environment in the status bar', async () => (await textOf(app, '.shell-status-environment')) === 'Local · 2 variables');

  // The request: URL, a header with the secret, a JSON body and tests
  // (the snippet panel closed meanwhile: it would ask for a snippet at
  // every key).
  await press(app, '.open-tab-title', 'New request');
  if (await app.session.execute("return document.querySelector('.snippet-panel') !== null;")) await press(app, '.request-line button', 'Code');
  await choose(app, 'Method', 'POST');
  await typeInto(app, css('URL'), '{{host}}/json');
  await waitFor('the URL marks', async () => (await app.session.execute("return Array.from(document.querySelectorAll('.url-field-overlay mark')).map((m) => m.dataset.state);")).join() === 'ok');
  await press(app, '.request-sections [role="tab"]', 'Headers');
  await press(app, 'button', 'Add header');
  await typeInto(app, css('Header 1 key'), 'Authorization');
  await typeInto(app, css('Header 1 value'), 'Bearer {{token}}');
  await press(app, '.request-sections [role="tab"]', 'Body');
  await (await app.session.findByText('.body-modes label', 'Raw')).click();
  await typeInto(app, `${css('Raw body')}`, '{"name":"x"}');
  await app.session.waitForText('.json-status', 'Valid JSON');
  await press(app, '.request-sections [role="tab"]', 'Post-response');
  await typeInto(
    app,
    css('Post-response script'),
    'qor.test("status is 200", () => qor.expect(qor.response.code).to.equal(200)); qor.test("answer is JSON", () => qor.expect(qor.response.json().ok).to.equal(true)); console.log("checked")',
  );

  // One press of Ctrl+Enter: one request. Once the page has handled all
  // that came before a round trip, a second signal would have been given.
  await listenToCommands(app);
  await app.pressKeys('ctrl+Return');
  await app.session.waitForElement('.status-badge');
  await app.roundTrip();
  assert.deepEqual(await commands(app), ['send']);
  assert.equal((await seen('/json')).length, 1);
  assert.equal(await textOf(app, '.status-badge'), '200 OK');
  assert.match(await textOf(app, css('Time')), /^\d+ ms$/);
  assert.match(await textOf(app, css('Size')), /^\d+ B$/);
  assert.equal(await textOf(app, '.tab-strip-list [aria-selected="true"].tests-pass'), 'Tests (2/2)');
  assert.deepEqual(await app.session.execute("return Array.from(document.querySelectorAll('.response-tests li')).map((li) => li.textContent);"), [
    'PASS status is 200',
    'PASS answer is JSON',
  ]);
  await press(app, '.response-viewer [role="tab"]', 'Console (1)');
  assert.equal(await textOf(app, '.response-console li'), '[log] checked');
  await press(app, '.response-viewer [role="tab"]', 'Body');
  assert.equal(await app.session.execute("return document.querySelector('.response-body-views input:checked').value;"), 'json');
  assert.match(await textOf(app, `.code-view${css('Response body')}`), /"ok": true/);
  await app.saveScreenshot('request-response.png');
  await press(app, '.response-viewer [role="tab"]', 'Headers');
  assert.match(await textOf(app, '.response-headers'), /content-type\s*application\/json/);
  await press(app, '.response-viewer [role="tab"]', 'Request');
  assert.match(await textOf(app, '.response-request'), new RegExp(`Authorization: Bearer ${MASK}`));
  const shown = await textOf(app, '.response-viewer');
  assert.ok(!shown.includes(SECRET), 'the secret is not in the viewer');

  // Save makes the tab clean; an edit makes it dirty, and Ctrl+W asks.
  await press(app, '.request-line button', 'Save');
  await waitFor('a clean tab', async () => (await app.session.execute("return document.querySelector('.open-tab-dirty') === null;")));
  await typeInto(app, css('URL'), '?page=2');
  await app.session.waitForElement('.open-tab-dirty');
  await app.pressKeys('ctrl+w');
  const dialog = await answerDialog(app, null);
  assert.equal(dialog.kind, 'message');
  await app.roundTrip();
  assert.ok(await app.session.execute("return document.querySelector('.open-tab-dirty') !== null;"), 'Cancel keeps the tab');

  // An example of a response that sets a cookie: stored with the value masked.
  const url = await app.session.find(css('URL'));
  await app.session.execute("document.querySelector('[aria-label=\"URL\"]').select(); return null;");
  await url.type('{{host}}/set-cookie?c=session%3Dabc123');
  await (await app.session.find('.send-button')).click();
  await waitFor('the cookie response', async () => (await seen('/set-cookie')).length === 1 && (await app.session.findByText('button', 'Save as example')));
  await press(app, 'button', 'Save as example');
  await press(app, '.save-example-form button', 'Save');
  const projects = await invoke(app, 'list_projects', {});
  const example = await waitFor('the stored example', async () => (await invoke(app, 'get_project', { id: projects[0].id })).items[0].examples[0]);
  const cookie = example.headers.find((h) => h.key.toLowerCase() === 'set-cookie');
  assert.ok(cookie && !cookie.value.includes('abc123'), `Set-Cookie is masked: ${JSON.stringify(cookie)}`);

  // The curl snippet of the request, copied.
  await press(app, '.request-line button', 'Code');
  await waitFor('the snippet', async () => ((await valueOf(app, css('Snippet'))) ?? '').includes('curl'));
  assert.match(await valueOf(app, css('Snippet')), /set-cookie/);
  await press(app, '.snippet-panel button', 'Copy to clipboard');
  await app.session.waitForText('.snippet-panel [role="status"]', 'Copied');

  // Ctrl+Enter inside the body editor sends once.
  await press(app, '.request-sections [role="tab"]', 'Body');
  await (await app.session.waitForElement(css('Raw body'))).click();
  const before = (await seen('/set-cookie')).length;
  await listenToCommands(app);
  await app.pressKeys('ctrl+Return');
  await waitFor('the second send', async () => (await seen('/set-cookie')).length > before);
  await app.roundTrip();
  assert.deepEqual(await commands(app), ['send']);
  assert.equal((await seen('/set-cookie')).length, before + 1);
});
