// Two programs on two data directories against the stand-in vendor
// server: both sign in through the browser, A shares a project into a new
// workspace with B in it, B gets it through the feed, edits on both sides
// leave a conflicted copy on the losing side, A invites someone, changes
// B's role, runs a scheduled suite and reads the run, and signs out.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { useDisplay } from './harness.mjs';
import { launchWithServer, signIn, useVendorServer } from './server.mjs';
import { reload, requestItem, seedProject, treeRow, waitForContextMenu } from './steps.mjs';
import { waitFor } from './webdriver.mjs';

const display = useDisplay();
const { vendor, keyrings } = useVendorServer([{ email: 'bob@example.test', name: 'Bob' }]);

const HEALTH = '0190c000-0000-7000-8000-000000000001';

const start = (name) => launchWithServer(display(), vendor, name, keyrings);

const text = (app, css) => app.session.execute('return document.querySelector(arguments[0])?.textContent ?? null;', css);
const texts = (app, css) => app.session.execute('return Array.from(document.querySelectorAll(arguments[0])).map((e) => e.textContent);', css);
const waitForTextOf = (app, css, want) => waitFor(`${css} to read ${want}`, async () => (await text(app, css)) === want);

// A select's option by its text, as a user picks it.
function choose(app, label, optionText) {
  return app.session.execute(
    `const select = document.querySelector('select[aria-label="' + arguments[0] + '"]');
     const option = Array.from(select.options).find((o) => o.textContent === arguments[1]);
     select.value = option.value;
     select.dispatchEvent(new Event('change', { bubbles: true }));`,
    label,
    optionText,
  );
}

async function fill(app, css, value) {
  const field = await app.session.waitForElement(css);
  await app.session.execute(
    `const el = document.querySelector(arguments[0]);
     const set = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), 'value').set;
     set.call(el, '');
     el.dispatchEvent(new Event('input', { bubbles: true }));`,
    css,
  );
  await field.type(value);
}


test('two signed-in programs share, sync, resolve a conflict, manage members and run a suite', async () => {
  const a = await start('server-a');
  const b = await start('server-b');
  let failed = true;
  try {
    await signIn(a, vendor, 'ada@example.test', 'Ada');
    await signIn(b, vendor, 'bob@example.test', 'Bob');

    // A shares its local project into a new workspace with Bob as editor.
    await seedProject(a, 'Shop', [{ ...requestItem(HEALTH, 'Health'), url: `${vendor.url}/downloads/latest.json` }]);
    await reload(a);
    await treeRow(a, 'GET Health');
    await a.pickMenu(['File', 'Share Project…']);
    await a.session.waitForElement('dialog select[aria-label="Workspace"]');
    await fill(a, 'dialog input[aria-label="Name"]', 'Team');
    await a.session.clickText('dialog button', 'Add person');
    await a.session.waitForElement('select[aria-label="Person 1"] option:nth-child(2)');
    await choose(a, 'Person 1', 'Bob (bob@example.test)');
    await a.session.clickText('dialog button', 'Share');
    await waitFor('the share sheet to close', () => a.session.execute('return document.querySelector("dialog[open]") === null;'));

    // B gets it through the feed and the reload after it.
    await treeRow(b, 'GET Health');
    assert.equal(await text(b, '.sync-indicator'), 'Synced');

    // Both edit at once: one upload wins, the other side keeps a copy.
    const edit = (app, description) =>
      app.session.executeAsync(
        `const invoke = window.__QUORVANE__.invoke;
         const summaries = await invoke('list_projects');
         const project = await invoke('get_project', { id: summaries.find((s) => s.name === 'Shop').id });
         await invoke('save_project', { project: { ...project, description: args[0] } });
         return true;`,
        description,
      );
    await Promise.all([edit(a, 'from A'), edit(b, 'from B')]);
    let loser;
    await waitFor('a conflict on one side', async () => {
      for (const app of [a, b]) if ((await text(app, '.sync-indicator-conflicts')) === '1 conflict') loser = app;
      return loser !== undefined;
    });
    await (await loser.session.find('.sync-indicator-conflicts')).click();
    assert.deepEqual(await texts(loser, '.conflict-list li'), [
      '“Shop” was changed on the server while you were editing it. It now shows the server version; your version was kept as a separate “conflicted copy”.Open the copy',
    ]);
    await loser.saveScreenshot('conflicts-sheet.png');
    await loser.session.clickText('dialog button', 'Close');
    const names = await loser.session.executeAsync("return (await window.__QUORVANE__.invoke('list_projects')).map((p) => p.name);");
    assert.equal(names.length, 2);
    assert.ok(names.some((n) => /^Shop \(conflicted copy .+\)$/.test(n)), JSON.stringify(names));

    // A invites someone and makes Bob a viewer.
    await a.pickMenu(['Account', 'Invites…']);
    await fill(a, 'input[aria-label="Email address"]', 'cy@example.test');
    await a.session.clickText('.invites-page button', 'Invite');
    await waitFor('the invite listed', async () => JSON.stringify(await texts(a, '.invites-page td:nth-child(-n+2)')) === JSON.stringify(['cy@example.test', 'Pending']));
    await a.pickMenu(['Account', 'Workspace Members', 'Team']);
    await a.session.waitForElement('select[aria-label="Role for bob@example.test"]');
    await choose(a, 'Role for bob@example.test', 'Viewer');
    await waitFor('Bob listed as viewer', async () => (await a.session.execute('return document.querySelector(\'select[aria-label="Role for bob@example.test"]\').value;')) === 'viewer');

    // A suite with a schedule, run now, finished on the server, read back.
    if (a === loser) await reload(a);
    await (await a.session.waitForElement('button[aria-label="Project actions"]:not([disabled])')).click();
    await waitForContextMenu(a, 1);
    await a.pickMenu(['Test suites'], 'context');
    await a.session.clickText('.suites-list button', 'New suite');
    await fill(a, '.suite-editor input[aria-label="Name"]', 'Nightly');
    await choose(a, 'Schedule', 'Hourly');
    await a.session.waitForElement('.schedule-preview li');
    await a.session.clickText('.suite-editor-actions button', 'Save');
    await a.session.waitForText('.suite-editor [role=status]', 'Saved');
    await a.session.clickText('.suite-editor-actions button', 'Close');
    await a.session.clickText('.suite-header button', 'Run now');
    await a.session.waitForText('.suite-run .hint', 'Running… this view reloads every 5 seconds.');
    const runs = await vendor.control('GET', 'runs');
    const response = { status: 200, statusText: 'OK', headers: [], body: '', timeMs: 5, sizeBytes: 0 };
    const result = {
      requestId: HEALTH,
      requestName: 'Health',
      prepared: { method: 'GET', url: `${vendor.url}/downloads/latest.json`, headers: [], body: { mode: 'none' } },
      response,
      error: null,
      tests: [{ name: 'status', passed: true, error: null }],
      console: [],
      preScriptError: null,
      testScriptError: null,
    };
    await vendor.control('POST', `runs/${runs.at(-1).id}/finish`, { status: 'passed', results: [{ iteration: 0, run: result, bodyTruncated: false }] });
    await waitForTextOf(a, '.suite-run-title .suite-status', 'Passed');
    assert.deepEqual(await texts(a, '.suite-results .result-name'), ['Iteration 1 · Health']);
    await waitForTextOf(a, '.suite-runs .suite-status', 'Passed');
    assert.match(await text(a, '.suite-next-run'), /^Next run /);

    // Signing out: signed out on the button, the indicator gone, no feed.
    await a.pickMenu(['Account', 'Sign Out']);
    await a.session.waitForText('button.account-menu-button', 'Sign in');
    assert.equal(await a.session.execute("return document.querySelector('.sync-indicator') === null;"), true);
    await waitFor('A off the feed', async () => (await vendor.control('GET', 'feed')).connections === 1);
    failed = false;
  } finally {
    for (const [app, side] of [
      [a, 'a'],
      [b, 'b'],
    ]) {
      if (failed) await app.saveScreenshot(`failed-server-${side}.png`).catch(() => {});
      await app.close();
    }
  }
});
