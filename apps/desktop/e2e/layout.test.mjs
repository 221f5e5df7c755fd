// The window's rows at the sizes a user meets first: seven open tabs at the
// first size each show a readable title and only whole tabs, the active one
// its whole title; the request's sections stand on one row beside the code
// panel, with the response beside them keeping a width to read, in both
// layouts, and at the least size of the window nothing of the request view
// is cut. The request view passes the checks of checks.mjs at both sizes,
// in both layouts.

import assert from 'node:assert/strict';
import { e2e, run, startTestServer, useDisplay } from './harness.mjs';
import { checkView } from './checks.mjs';
import { folderItem, reload, requestItem, seedProject, treeRow, waitForContextMenu } from './steps.mjs';
import { waitFor } from './webdriver.mjs';

const display = useDisplay();

let server;
const id = (n) => `0190f100-0000-7000-8000-0000000000${String(n).padStart(2, '0')}`;
const NAMES = ['Create order', 'Get order', 'Import catalogue', 'Update inventory', 'Delete customer', 'Runner checks', 'Refund'];

// The strip as drawn: each tab with the part of its title it must show
// (the first eight characters of its name, after the kind of view for a
// view's tab), whether that part shows whole (inside every box around it
// that clips), whether the title reads as one word where its parts meet,
// whether a cut rest shows its ellipsis whole, whether the tab is wholly
// inside the strip, drawn at all, active, its tooltip, whether its whole
// title shows and its width.
const STRIP = `
  const strip = document.querySelector('.open-tabs').getBoundingClientRect();
  const clipped = (r, el) => {
    for (let a = el; a && a !== document.body; a = a.parentElement) {
      const s = getComputedStyle(a);
      if (s.overflowX === 'visible' && s.overflowY === 'visible') continue;
      const b = a.getBoundingClientRect();
      if (r.left < b.left - 1 || r.right > b.right + 1) return true;
    }
    return false;
  };
  return Array.from(document.querySelectorAll('.open-tab')).map((tab) => {
    const r = tab.getBoundingClientRect();
    const title = tab.querySelector('.open-tab-title');
    const text = title.textContent;
    const kind = text.indexOf(' · ');
    const keep = Array.from(text.slice(kind < 0 ? 0 : kind + 3)).slice(0, 8).join('').length + (kind < 0 ? 0 : kind + 3);
    // A range over those characters, wherever the title's text nodes hold them.
    const range = document.createRange();
    const walker = document.createTreeWalker(title, NodeFilter.SHOW_TEXT);
    let seen = 0;
    range.setStart(title, 0);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (seen + node.data.length >= keep) {
        range.setEnd(node, keep - seen);
        break;
      }
      seen += node.data.length;
    }
    const textBox = (el) => {
      const r = document.createRange();
      r.selectNodeContents(el);
      return r.getBoundingClientRect();
    };
    const parts = title.children;
    // A cut rest keeps its first character before the ellipsis, so its
    // column must hold both, or the ellipsis itself is clipped.
    const rest = parts[1];
    let ellipsisWhole = true;
    if (rest && rest.scrollWidth > rest.clientWidth) {
      const probe = document.createElement('span');
      probe.style.cssText = 'position: absolute; visibility: hidden; white-space: pre; font: inherit';
      probe.textContent = Array.from(rest.textContent)[0] + '\u2026';
      rest.appendChild(probe);
      ellipsisWhole = rest.getBoundingClientRect().width + 0.5 >= probe.getBoundingClientRect().width;
      probe.remove();
    }
    return {
      kept: text.slice(0, keep),
      ellipsisWhole,
      joined: parts.length < 2 || Math.abs(textBox(parts[1]).left - textBox(parts[0]).right) <= 1,
      keptWhole: !clipped(range.getBoundingClientRect(), range.startContainer.nodeType === 1 ? range.startContainer : range.startContainer.parentElement),
      inside: r.left >= strip.left - 1 && r.right <= strip.right + 1,
      shown: getComputedStyle(tab).visibility === 'visible' && tab.getClientRects().length > 0,
      active: tab.hasAttribute('data-active'),
      tooltip: tab.querySelector('.open-tab-button').title,
      titleWhole: !rest || rest.scrollWidth <= rest.clientWidth,
      width: r.width,
    };
  });`;

// Every tab the strip shows is whole and shows its kept part whole; the
// active one is among them, with its whole title unless it is as wide as a
// tab grows (220px); returns the shown ones' titles.
async function wholeTabs(app, what) {
  const tabs = await app.session.execute(STRIP);
  const shown = tabs.filter((t) => t.shown);
  for (const t of shown) assert.ok(t.inside && t.keptWhole && t.joined && t.ellipsisWhole, `${what}: ${t.tooltip} is whole: ${JSON.stringify(t)}`);
  const active = shown.find((t) => t.active);
  assert.ok(active, `${what}: the active tab is in view: ${JSON.stringify(tabs)}`);
  assert.ok(active.titleWhole || active.width >= 219.5, `${what}: the active tab shows its whole title: ${JSON.stringify(active)}`);
  return shown.map((t) => t.tooltip);
}

e2e('seven tabs at the first size: readable titles, whole tabs, the active one in view, a scroll by whole tabs', display, async (app) => {
  await app.status();
  await seedProject(app, 'Shop', [folderItem(id(90), 'Accounts', []), ...NAMES.map((name, i) => requestItem(id(i), name))]);
  await reload(app);
  for (const name of NAMES) {
    await (await treeRow(app, `GET ${name}`)).click();
    await app.session.waitForElement(`.open-tab-button[aria-selected="true"][aria-label="GET ${name}"]`);
  }
  const rect = await app.session.windowRect();
  assert.deepEqual([rect.width, rect.height], [1200, 800]);
  const tabs = await app.session.execute(STRIP);
  // Each title keeps its first eight characters, or its whole name, and
  // has its whole name as its tooltip.
  assert.deepEqual(
    tabs.map((t) => [t.kept, t.tooltip]),
    NAMES.map((name) => [Array.from(name).slice(0, 8).join(''), name]),
  );
  await app.session.waitForElement('button[aria-label="Show all tabs"]');
  let shown = await wholeTabs(app, 'the last tab opened');
  assert.ok(shown.length >= 3 && shown.length < NAMES.length, `several whole tabs show: ${shown}`);

  // Each tab made active from the list of all is wholly in view.
  for (const name of NAMES) {
    const before = (await app.menus()).contextMenusShown;
    await (await app.session.find('button[aria-label="Show all tabs"]')).click();
    await waitForContextMenu(app, before + 1);
    await app.pickMenu([name], 'context');
    await app.session.waitForElement(`.open-tab-button[aria-selected="true"][aria-label="GET ${name}"]`);
    shown = await wholeTabs(app, `${name} made active`);
    assert.ok(shown.includes(name));
  }

  // With Create order active at the start and Import catalogue chosen in
  // view, the wheel over the strip moves it by one whole tab, and never past
  // the active one.
  const lists = (await app.menus()).contextMenusShown;
  await (await app.session.find('button[aria-label="Show all tabs"]')).click();
  await waitForContextMenu(app, lists + 1);
  await app.pickMenu(['Create order'], 'context');
  await (await app.session.waitForElement('.open-tab-button[aria-label="GET Import catalogue"]')).click();
  await app.session.waitForElement('.open-tab-button[aria-selected="true"][aria-label="GET Import catalogue"]');
  const start = await wholeTabs(app, 'Import catalogue active');
  assert.equal(start[0], 'Create order');
  const { x, y, env } = await app.screenPoint(await app.session.find('.open-tabs'));
  await run('xdotool', ['mousemove', '--sync', String(x), String(y), 'click', '5'], { env });
  const moved = await waitFor('the strip to move', async () => {
    const now = await wholeTabs(app, 'after the wheel');
    return now[0] !== start[0] ? now : null;
  });
  assert.equal(moved[0], 'Get order', `one tab further: ${start} → ${moved}`);
  for (let i = 0; i < NAMES.length; ++i) await run('xdotool', ['click', '5'], { env });
  await app.roundTrip();
  assert.equal((await wholeTabs(app, 'after the wheel, far on'))[0], 'Import catalogue', 'the strip stops where the active tab would leave it');

  // Project and folder settings read apart.
  await (await app.session.find('button[aria-label="Project settings"]')).click();
  const menus = (await app.menus()).contextMenusShown;
  await app.clickWithMouse(await treeRow(app, 'Accounts'), 3);
  await waitForContextMenu(app, menus + 1);
  await app.pickMenu(['Settings'], 'context');
  await app.session.waitForElement('[aria-label="Folder settings"]');
  const settings = (await app.session.execute(STRIP)).filter((t) => t.tooltip.startsWith('Settings'));
  assert.deepEqual(
    settings.map((t) => [t.kept, t.keptWhole]),
    [
      ['Settings · Shop', true],
      ['Settings · Accounts', true],
    ],
  );
});

// The request view with a response at one size and layout: its checks
// (both palettes), its panes' widths and its section rows.
async function requestView(app, name) {
  await app.roundTrip();
  await checkView(app, name);
  return app.session.execute(`
    const pane = (el) => Math.round(el.getBoundingClientRect().width);
    const sections = Array.from(document.querySelectorAll('.request-sections .tab-strip-list [role="tab"]'));
    const shown = sections.filter((t) => getComputedStyle(t).visibility === 'visible');
    // Whole in view: inside every box around it that clips or scrolls.
    const whole = (el) => {
      const r = el.getBoundingClientRect();
      for (let a = el.parentElement; a && a !== document.body; a = a.parentElement) {
        const s = getComputedStyle(a);
        if (s.overflowX === 'visible' && s.overflowY === 'visible') continue;
        const b = a.getBoundingClientRect();
        if (r.left < b.left - 1 || r.right > b.right + 1 || r.top < b.top - 1 || r.bottom > b.bottom + 1) return false;
      }
      return true;
    };
    const labelled = (css, text) => Array.from(document.querySelectorAll(css)).find((e) => e.textContent.trim() === text);
    return {
      request: pane(document.querySelector('.request-sections')),
      response: pane(document.querySelector('.response-viewer')),
      rows: new Set(shown.map((t) => Math.round(t.getBoundingClientRect().top))).size,
      shown: shown.map((t) => t.textContent),
      listed: document.querySelector('.request-sections .tab-strip-all') !== null,
      selectedShown: shown.some((t) => t.getAttribute('aria-selected') === 'true'),
      validJson: whole(labelled('.json-status', 'Valid JSON')),
      saveExample: whole(labelled('.response-summary button', 'Save as example')),
    };`);
}

e2e('the request view at the first and the least size, in both layouts', display, async (app) => {
  server ??= await startTestServer();
  try {
    await app.status();
    await seedProject(app, 'Shop', [{ ...requestItem(id(50), 'Create order', 'POST'), url: `${server.url}/json`, body: { mode: 'raw', content: '{"sku":"tea"}', language: 'json' } }]);
    await reload(app);
    await (await treeRow(app, 'POST Create order')).click();
    await app.session.waitForText('.json-status', 'Valid JSON');
    await (await app.session.waitForElement('.send-button:not([disabled])')).click();
    await app.session.waitForText('.response-summary button', 'Save as example');
    await app.session.waitForElement('.snippet-panel');

    const all = ['Params', 'Headers', 'Body', 'Auth', 'Pre-request', 'Post-response', 'Docs', 'Settings'];
    const first = await requestView(app, 'request-1200-stacked');
    assert.deepEqual([first.rows, first.shown, first.listed], [1, all, false], `beside the code panel every section shows on one row: ${JSON.stringify(first)}`);
    assert.ok(first.validJson && first.saveExample, JSON.stringify(first));

    await app.pickMenu(['View', 'Layout', 'Side by side']);
    await app.session.waitForElement('.split[data-direction="row"] > .split-second > .response-viewer');
    const side = await requestView(app, 'request-1200-side');
    assert.equal(side.rows, 1, `the sections on one row: ${JSON.stringify(side)}`);
    assert.ok(side.selectedShown && side.listed, `the chosen section in view, the others listed: ${JSON.stringify(side)}`);
    assert.ok(side.response >= 280 && side.request >= 280, `request and response each keep a width to read beside the code panel: ${JSON.stringify(side)}`);
    assert.ok(side.validJson && side.saveExample, JSON.stringify(side));

    await app.session.setWindowRect({ width: 900, height: 560 });
    await waitFor('the least size', async () => (await app.session.windowRect()).width === 900);
    for (const layout of ['side', 'stacked']) {
      if (layout === 'stacked') {
        await app.pickMenu(['View', 'Layout', 'Stacked']);
        await app.session.waitForElement('.split[data-direction="column"] > .split-second > .response-viewer');
      }
      const least = await requestView(app, `request-900-${layout}`);
      assert.equal(least.rows, 1, `${layout}: the sections on one row: ${JSON.stringify(least)}`);
      assert.ok(least.selectedShown, `${layout}: the chosen section in view: ${JSON.stringify(least)}`);
      assert.ok(least.validJson && least.saveExample, `${layout}: "Valid JSON" and "Save as example" whole in view: ${JSON.stringify(least)}`);
    }
  } finally {
    server?.stop();
    server = undefined;
  }
});
