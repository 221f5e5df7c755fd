// Two teammates signed in to the stand-in vendor server, each in a program
// of their own: a shared project whose download dies on the wire keeps none
// of B's others away and stays named in B's status bar while a teammate's
// change to another arrives, B's unsaved edits under A's save of the same
// request are told rather than saved over unawares (and the telling moves
// nothing B types in), a role or a membership that A or the server changes
// reaches B's window through the feed alone, and a shared document that
// carries A's private project's id is not taken.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { checkView } from './checks.mjs';
import { useDisplay } from './harness.mjs';
import { choose, css, press, typeInto, valueOf } from './requestSteps.mjs';
import { launchWithServer, signIn, useVendorServer } from './server.mjs';
import { reload, requestItem, treeRow, waitForTree } from './steps.mjs';
import { waitFor } from './webdriver.mjs';

const display = useDisplay();
const { vendor, keyrings } = useVendorServer([{ email: 'bob@example.test', name: 'Bob' }]);

const ORDERS = '0190c000-0000-7000-8000-0000000000a1';
const HEALTH = '0190c000-0000-7000-8000-0000000000a2';
const PRIVATE = '0190c000-0000-7000-8000-0000000000b1';
const HIJACK = '0190c000-0000-7000-8000-0000000000b2';
const BROKEN = '0190c000-0000-7000-8000-0000000000d0';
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

// A shared project picked in the switcher once it stands under its
// workspace: until the workspaces are loaded it is listed elsewhere, and an
// option redrawn there while it is clicked takes no click.
async function chooseShared(app, workspace, name) {
  await app.session.waitForText(`${css('Project')} optgroup[label="${workspace}"] option`, `🔗 ${name}`);
  await choose(app, 'Project', `🔗 ${name}`);
}

async function openHealth(app) {
  await chooseShared(app, 'Crew', 'Orders');
  await (await treeRow(app, 'GET Health')).click();
  await app.session.waitForElement('[role=tab][aria-label="GET Health"]');
}

test('teammates: a broken shared project keeps no other away, an edit under another save is told, roles and membership reach the other window, a private project stays private', async () => {
  const a = await launchWithServer(display(), vendor, 'mates-a', keyrings);
  const b = await launchWithServer(display(), vendor, 'mates-b', keyrings);
  let failed = true;
  try {
    await signIn(a, vendor, 'ada@example.test', 'Ada');

    // Bob's projects, the first of which the server never sends: each of
    // its GETs meets a connection closed with no status line, as from a
    // worker that crashes on it. The others come with B's sign-in, and B's
    // status bar names that one, also once a teammate's change to Alpha
    // has arrived.
    const own = await vendor.control('POST', 'workspaces', { name: 'Own', members: [{ email: 'bob@example.test', role: 'owner' }] });
    await vendor.control('POST', 'script', { method: 'GET', path: `/api/v1/projects/${BROKEN}`, drop: true, times: 1000 });
    const project = (i, name, calls) => ({ id: `0190c000-0000-7000-8000-0000000000d${i}`, name, items: calls.map((call, k) => requestItem(`0190c000-0000-7000-8000-000000000e${i}${k}`, call)) });
    for (const [i, name] of ['Broken', 'Alpha', 'Beta'].entries()) await vendor.control('POST', 'documents', { workspaceId: own.id, kind: 'project', doc: project(i, name, [`${name} call`]) });
    await signIn(b, vendor, 'bob@example.test', 'Bob');
    const problem = `Sync problem: the project "Broken" could not be downloaded: no answer from the server (id ${BROKEN})`;
    await b.session.waitForText('.sync-indicator-problem', problem);
    await waitForTree(b, ['1 GET Alpha call']);
    await vendor.control('POST', 'documents', { workspaceId: own.id, kind: 'project', doc: project(1, 'Alpha', ['Alpha call', 'Alpha added']) });
    await waitForTree(b, ['1 GET Alpha call', '1 GET Alpha added']);
    assert.equal(await b.session.execute("return document.querySelector('.sync-indicator-problem')?.textContent ?? null;"), problem, 'Broken is still missing');
    await chooseShared(b, 'Own', 'Beta');
    await waitForTree(b, ['1 GET Beta call']);
    await b.saveScreenshot('sync-problem.png');
    await vendor.control('DELETE', 'script');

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

    // B edits without saving and types on while A's save of the same
    // request arrives: B is told, and nothing under B's caret moves.
    const urlField = await typeInto(b, css('URL'), '/from-b');
    const placesOfB = () => b.session.execute(`return JSON.stringify(['[aria-label="URL"]', '.request-sections [role="tablist"]'].map((css) => document.querySelector(css).getBoundingClientRect().top));`);
    const before = await placesOfB();
    await typeInto(a, css('URL'), '/from-a');
    await press(a, '.request-line button', 'Save');
    let typedByB = '/from-b';
    await waitFor('B told of A’s save', async () => {
      if ((await noticeOf(b)) === NOTICE) return true;
      await urlField.type('x');
      typedByB += 'x';
      return false;
    });
    assert.equal(await placesOfB(), before, 'the URL field and the sections stand where they stood');
    assert.equal(await urlOf(b), typedByB, 'B’s edit stays until B decides');
    await checkView(b, 'request-changed-elsewhere');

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

    // A's private project, and a server document listed under an id of its
    // own that carries the private project's id inside: it is refused, so
    // the private project keeps its requests and nothing else shows.
    const alone = await vendor.control('POST', 'workspaces', { name: 'Alone', members: [{ email: 'ada@example.test', role: 'owner' }] });
    const mine = ['one', 'two', 'three'].map((name, i) => requestItem(`0190c000-0000-7000-8000-0000000000c${i}`, name));
    await a.session.executeAsync("await window.__QUORVANE__.invoke('save_project', { project: { id: args[0], name: 'Private', items: args[1] } }); return true;", PRIVATE, mine);
    await vendor.control('POST', 'script', {
      method: 'GET',
      path: `/api/v1/projects/${HIJACK}`,
      status: 200,
      body: { id: HIJACK, workspaceId: alone.id, version: 1, doc: { id: PRIVATE, name: 'Hijack', items: [requestItem('0190c000-0000-7000-8000-0000000000c9', 'theirs')] } },
      times: 100,
    });
    await vendor.control('POST', 'documents', { workspaceId: alone.id, kind: 'project', doc: { id: HIJACK, name: 'Listed' } });
    const synced = await a.session.executeAsync("return await window.__QUORVANE__.invoke('sync_now');");
    assert.equal(synced.lastError, `invalid server document: it names the id ${PRIVATE} (id ${HIJACK})`);
    await reload(a);
    const projectNames = () => a.session.execute("return Array.from(document.querySelectorAll('select[aria-label=\"Project\"] option')).map((o) => o.textContent);");
    await waitFor('the project list', async () => (await projectNames()).includes('Private'));
    assert.deepEqual((await projectNames()).filter((name) => /Hijack|Listed/.test(name)), [], 'nothing of the refused document shows');
    await a.session.execute(
      `const select = document.querySelector('select[aria-label="Project"]');
       select.value = Array.from(select.options).find((o) => o.textContent === 'Private').value;
       select.dispatchEvent(new Event('change', { bubbles: true }));`,
    );
    await waitForTree(a, ['1 GET one', '1 GET two', '1 GET three']);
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
