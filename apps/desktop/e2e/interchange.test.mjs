// Import and export in the real program, and settings that requests
// inherit: a Postman collection picked in the import sheet and then dropped
// on it (two projects), a project exported and its text imported back (a
// copy with new ids), and a folder's bearer auth sent by the request in it
// to the loopback test server.

import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { e2e, startTestServer, useDisplay } from './harness.mjs';
import { treeRow, waitForContextMenu } from './steps.mjs';
import { waitFor } from './webdriver.mjs';

const display = useDisplay();
let server;
before(async () => {
  server = await startTestServer();
});
after(() => server?.stop());

const invoke = (app, command, args = {}) => app.session.executeAsync('return await window.__QUORVANE__.invoke(args[0], args[1]);', command, args);
const shownProject = (app) => app.session.execute("return document.querySelector('select[aria-label=\"Project\"]')?.value ?? null;");
const selectedProject = (app) => app.session.execute("return document.querySelector('select[aria-label=\"Project\"]')?.selectedOptions[0]?.textContent ?? null;");

function collection(base) {
  return {
    info: { name: 'Echo API', schema: 'https://schema.getpostman.com/json/collection/v2.1.0/collection.json' },
    item: [{ name: 'Secured', item: [{ name: 'Who am I', request: { method: 'GET', url: `${base}/echo` } }] }],
  };
}

// Drops a file holding `text` on the import zone, as a drag from the
// desktop ends: the events carry a DataTransfer with a File in it.
function dropFile(app, name, text) {
  return app.session.execute(
    `const zone = document.querySelector('.import-drop');
     const data = new DataTransfer();
     data.items.add(new File([arguments[1]], arguments[0], { type: 'application/json' }));
     for (const type of ['dragenter', 'dragover', 'drop']) zone.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data }));
     return null;`,
    name,
    text,
  );
}

async function openImport(app) {
  await app.pickMenu(['File', 'Import…']);
  return app.session.waitForElement('dialog[aria-label="Import project"]');
}

async function submitImport(app, projectsBefore) {
  await waitFor('the JSON in the field', () => app.session.execute("return document.querySelector('textarea[aria-label=\"Import JSON\"]').value !== '';"));
  await app.session.clickText('dialog button', 'Import');
  await waitFor('the sheet to close', () => app.session.execute("return document.querySelector('dialog[aria-label=\"Import project\"]') === null;"));
  const projects = await invoke(app, 'list_projects');
  assert.equal(projects.length, projectsBefore + 1);
  return projects;
}

const itemIds = (items) => items.flatMap((i) => [i.id, ...(i.type === 'folder' ? itemIds(i.items) : [])]);

e2e('a collection imported twice, an export imported back, and a folder’s auth inherited by its request', display, async (app) => {
  const base = server.url;
  await app.status();
  const text = JSON.stringify(collection(base));

  // Picked through the file chooser.
  const file = join(app.dirs.base, 'echo.postman_collection.json');
  writeFileSync(file, text);
  await openImport(app);
  await (await app.session.find('input[aria-label="Import file"]')).type(file);
  const one = await submitImport(app, 0);
  await waitFor('the imported project selected', async () => (await selectedProject(app)) === 'Echo API');
  await treeRow(app, 'Secured');

  // Dropped on the sheet: a second project of the same collection, selected.
  await openImport(app);
  await dropFile(app, 'echo.json', text);
  const two = await submitImport(app, 1);
  assert.deepEqual(two.map((p) => p.name), ['Echo API', 'Echo API']);
  const dropped = two.find((p) => p.id !== one[0].id).id;
  await waitFor('the dropped project selected', async () => (await shownProject(app)) === dropped);

  // Exported, and the text imported back as this program's own format.
  const source = await invoke(app, 'get_project', { id: dropped });
  await app.pickMenu(['File', 'Export…']);
  const exported = await waitFor('the export', () => app.session.execute("return document.querySelector('textarea[aria-label=\"Exported JSON\"]')?.value || null;"));
  await app.session.clickText('dialog button', 'Close');
  await openImport(app);
  await app.session.clickText('.segmented label', 'Quorvane export');
  await dropFile(app, 'export.json', exported);
  const three = await submitImport(app, 2);
  const copySummary = three.find((p) => !two.some((q) => q.id === p.id));
  const copy = await invoke(app, 'get_project', { id: copySummary.id });
  assert.equal(copy.name, source.name);
  assert.equal(JSON.stringify(copy.items.map((i) => i.name)), JSON.stringify(source.items.map((i) => i.name)));
  assert.ok(exported.includes(source.id), 'the shown project is the one exported');
  const sourceIds = new Set([source.id, ...itemIds(source.items)]);
  assert.ok([copy.id, ...itemIds(copy.items)].every((id) => !sourceIds.has(id)), 'the copy has new ids');

  // Bearer auth on the folder; its request inherits it.
  await waitFor('the copy selected', async () => (await shownProject(app)) === copy.id);
  await app.clickWithMouse(await treeRow(app, 'Secured'), 3);
  await waitForContextMenu(app, 1);
  await app.pickMenu(['Settings'], 'context');
  await app.session.waitForElement('section[aria-label="Folder settings"]');
  await app.session.clickText('select[aria-label="Auth type"] option', 'Bearer token');
  await (await app.session.waitForElement('input[aria-label="Token"]')).type('folder-token-1');
  await app.session.waitForElement('.open-tab-dirty');
  await app.session.clickText('button', 'Save settings');
  await app.session.waitForText('.settings-actions [role="status"]', 'Saved');
  assert.equal(await app.session.execute("return document.querySelector('.open-tab-dirty');"), null);

  await (await treeRow(app, 'GET Who am I')).click();
  await (await app.session.waitForElement('.send-button')).click();
  await app.session.waitForElement('.status-badge');
  const body = await waitFor('the echoed request', () => app.session.execute("return document.querySelector('.code-view[aria-label=\"Response body\"]')?.textContent || null;"));
  assert.match(body, /authorization: Bearer folder-token-1/i);
});

// A collection exported on Windows: its scripts, raw body and description
// end their lines with CR LF (a script's lines given one by one, each with
// its CR). Showing every section of its request changes nothing, so Ctrl+W
// closes the tab without asking; beside it, the same request with line
// feeds asks once a line is typed into its script.
e2e('a request whose texts end their lines with CR LF stays clean in every section, and closes without asking', display, async (app) => {
  await app.status();
  const request = (name, end) => ({
    name,
    event: [
      { listen: 'prerequest', script: { exec: `// set up${end}pm.variables.set('a', '1');${end}` } },
      { listen: 'test', script: { exec: ['// checks', "pm.test('ok', () => {});", ''].map((line, i, all) => (i < all.length - 1 ? `${line}${end.slice(0, -1)}` : line)) } },
    ],
    request: {
      method: 'POST',
      url: `${server.url}/echo`,
      description: `# Orders${end}${end}Lists the orders.${end}`,
      body: { mode: 'raw', raw: `{${end}  "id": 1${end}}` },
    },
  });
  const file = join(app.dirs.base, 'windows.postman_collection.json');
  writeFileSync(file, JSON.stringify({ info: { name: 'Windows API', schema: 'https://schema.getpostman.com/json/collection/v2.1.0/collection.json' }, item: [request('Windows', '\r\n'), request('Unix', '\n')] }));
  await openImport(app);
  await (await app.session.find('input[aria-label="Import file"]')).type(file);
  const [imported] = await submitImport(app, 0);
  const stored = await invoke(app, 'get_project', { id: imported.id });
  assert.match(stored.items[0].scripts.test, /\r\n/, 'the import keeps the file’s line ends');

  const openTabs = () => app.session.execute("return Array.from(document.querySelectorAll('.open-tab-button'), (t) => t.getAttribute('aria-label'));");
  const showEverySection = async () => {
    for (const name of ['Params', 'Headers', 'Body', 'Auth', 'Pre-request', 'Post-response', 'Docs', 'Settings', 'Post-response']) {
      await app.session.clickText('.request-sections [role="tab"]', name);
      await app.session.waitForText('.request-sections [role="tab"][aria-selected="true"]', name);
      if (['Body', 'Pre-request', 'Post-response'].includes(name)) await app.session.waitForElement('.request-sections .cm-content');
    }
  };
  await (await treeRow(app, 'POST Unix')).click();
  await (await treeRow(app, 'POST Windows')).click();
  await app.session.waitForElement('.open-tab-button[aria-selected="true"][aria-label="POST Windows"]');
  await showEverySection();
  // Ctrl+W hands the editors' texts over before it looks for changes.
  await app.pressKeys('ctrl+w');
  const outcome = await waitFor('the tab closed or a question', async () => {
    const dialogs = await app.dialogs();
    if (dialogs.length) return { asked: dialogs[0].message };
    return (await openTabs()).some((label) => label.startsWith('POST Windows')) ? null : { asked: null };
  });
  if (outcome.asked !== null) await app.answerDialog(null);
  assert.deepEqual(outcome, { asked: null }, 'the shown request closes without asking');
  assert.deepEqual(await invoke(app, 'get_project', { id: imported.id }), stored, 'nothing was saved');

  await app.session.waitForElement('.open-tab-button[aria-selected="true"][aria-label="POST Unix"]');
  await showEverySection();
  await (await app.session.waitForElement('.request-sections .cm-content')).click();
  await app.pressKeys('Return');
  await app.session.waitForElement('.open-tab-dirty');
  await app.pressKeys('ctrl+w');
  const [dialog] = await waitFor('the question', async () => ((await app.dialogs()).length ? app.dialogs() : null));
  assert.match(dialog.message, /unsaved changes are lost/);
  await app.answerDialog(null);
});
