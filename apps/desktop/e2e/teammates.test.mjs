// Two teammates signed in to the stand-in vendor server, each in a program
// of their own: B's unsaved edits under A's save of the same request are
// told rather than saved over unawares, and a role or a membership that A
// or the server changes reaches B's window through the feed alone.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { useDisplay } from './harness.mjs';
import { css, press, typeInto, valueOf } from './requestSteps.mjs';
import { launchWithServer, signIn, useVendorServer } from './server.mjs';
import { requestItem, treeRow } from './steps.mjs';
import { waitFor } from './webdriver.mjs';

const display = useDisplay();
const { vendor, keyrings } = useVendorServer([{ email: 'bob@example.test', name: 'Bob' }]);

const ORDERS = '0190c000-0000-7000-8000-0000000000a1';
const HEALTH = '0190c000-0000-7000-8000-0000000000a2';
const NOTICE = 'This was changed elsewhere since you opened it. Saving will replace those changes. Discard my changes';

const noticeOf = (app) => app.session.execute("return document.querySelector('.request-notice')?.textContent ?? null;");
const urlOf = (app) => valueOf(app, css('URL'));
const appMenuHas = async (app, path) => {
  let items = (await app.menus()).app;
  for (const label of path) {
    const entry = items?.find((m) => m.label === label);
    if (!entry) return false;
    items = entry.items;
  }
  return true;
};

async function openHealth(app) {
  await (await treeRow(app, 'GET Health')).click();
  await app.session.waitForElement('[role=tab][aria-label="GET Health"]');
}

test('teammates: an edit under another save is told, and roles and membership reach the other window', async () => {
  const a = await launchWithServer(display(), vendor, 'mates-a', keyrings);
  const b = await launchWithServer(display(), vendor, 'mates-b', keyrings);
  let failed = true;
  try {
    await signIn(a, vendor, 'ada@example.test', 'Ada');
    await signIn(b, vendor, 'bob@example.test', 'Bob');

    // A workspace of both with a project in it, put there on the server.
    const crew = await vendor.control('POST', 'workspaces', {
      name: 'Crew',
      members: [
        { email: 'ada@example.test', role: 'owner' },
        { email: 'bob@example.test', role: 'editor' },
      ],
    });
    await vendor.control('POST', 'documents', {
      workspaceId: crew.id,
      kind: 'project',
      doc: { id: ORDERS, name: 'Orders', description: '', variables: [], auth: { type: 'inherit' }, scripts: { preRequest: '', test: '' }, items: [requestItem(HEALTH, 'Health')] },
    });
    await openHealth(a);
    await openHealth(b);

    // B edits without saving; A saves the same request.
    await typeInto(b, css('URL'), '/from-b');
    await typeInto(a, css('URL'), '/from-a');
    await press(a, '.request-line button', 'Save');
    await waitFor('B told of A’s save', async () => (await noticeOf(b)) === NOTICE);
    assert.equal(await urlOf(b), '/from-b', 'B’s edit stays until B decides');
    await b.saveScreenshot('changed-elsewhere-notice.png');

    // B lets the edit go and takes A's request; B's next save reaches A's clean tab.
    await press(b, '.request-notice button', 'Discard my changes');
    await waitFor('B showing A’s request', async () => (await urlOf(b)) === '/from-a' && (await noticeOf(b)) === null);
    await typeInto(b, css('URL'), '?v=2');
    await press(b, '.request-line button', 'Save');
    await waitFor('A showing B’s save', async () => (await urlOf(a)) === '/from-a?v=2');
    assert.equal(await noticeOf(a), null, 'a clean tab takes the new version silently');

    // A makes B a viewer: B's window says so without a Sync Now.
    await waitFor('Crew in A’s members menu', () => appMenuHas(a, ['Account', 'Workspace Members', 'Crew']));
    await a.pickMenu(['Account', 'Workspace Members', 'Crew']);
    await a.session.waitForElement('select[aria-label="Role for bob@example.test"]');
    await a.session.execute(
      `const select = document.querySelector('select[aria-label="Role for bob@example.test"]');
       select.value = 'viewer';
       select.dispatchEvent(new Event('change', { bubbles: true }));`,
    );
    await b.session.waitForText('.view-only-badge', 'View only');

    // A workspace B was added to shows in B's menus without a Sync Now.
    await vendor.control('POST', 'workspaces', {
      name: 'Second',
      members: [
        { email: 'ada@example.test', role: 'owner' },
        { email: 'bob@example.test', role: 'viewer' },
      ],
    });
    await waitFor('Second in B’s members menu', () => appMenuHas(b, ['Account', 'Workspace Members', 'Second']));
    failed = false;
  } finally {
    for (const [app, side] of [
      [a, 'a'],
      [b, 'b'],
    ]) {
      if (failed) await app.saveScreenshot(`failed-teammates-${side}.png`).catch(() => {});
      await app.close();
    }
  }
});
