// The suites view against a server whose lists are long: a project of
// 100,000 suites, a suite of 100,000 runs, a run of 100,000 results and a
// schedule preview of 100,000 times, each beside the same list of 100 in
// the same program. Each list of 100,000 is shown within 3× (plus 100 ms)
// the time its list of 100 takes from its answer reaching the page, a
// click on a row acts as soon (within 3× plus 100 ms of the same click at
// 100), the keys reach its last row and come back, and the page's memory
// stays within a few KiB an entry. Then the suite editor keeps the
// keyboard's place: "New suite" puts the focus in the new suite's Name,
// Save stays where it was pressed, and a run's counts are whole at the
// window's width of 1200 px (and have their tooltip where they are cut).

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { run, startDisplay } from './harness.mjs';
import { checkView } from './checks.mjs';
import { readPng } from './pixels.mjs';
import { launchWithServer, signIn, startVendorServer } from './server.mjs';
import { COUNTS, HISTORY, RESULTS, SUITES, clickAt, openSuites, pageMemory, pointerAway, row, seedLongLists, showLists, showPreview } from './suiteSteps.mjs';
import { waitFor } from './webdriver.mjs';

const FEW = 100;
const MANY = 100000;
// A page's memory for each entry of the long lists, at most.
const KIB_AN_ENTRY = 4;
const NAMES = { [FEW]: 'Few', [MANY]: 'Many' };

let screen;
let vendor;
const keyrings = [];
let app;

before(async () => {
  [screen, vendor] = await Promise.all([startDisplay(), startVendorServer()]);
  const team = await vendor.control('POST', 'workspaces', { name: 'Team', members: [{ email: 'ada@example.test', role: 'owner' }] });
  for (const [n, count] of [FEW, MANY].entries()) await seedLongLists(vendor, team.id, { id: `0190f000-0000-7000-8000-00000000000${n}`, name: NAMES[count], count });
  await vendor.control('PUT', 'lists', { runsPerPage: MANY });
  app = await launchWithServer(screen.display, vendor, 'suite-lists', keyrings);
  await signIn(app, vendor, 'ada@example.test', 'Ada');
});

after(async () => {
  await app?.close().catch(() => {});
  vendor?.stop();
  for (const k of keyrings) k.stop();
  screen?.stop();
});

const click = (css) => clickAt(app, css);

// The focused element's place in its list and its text.
const focused = () =>
  app.session.execute(`
    const el = document.activeElement;
    const li = el?.closest('li[aria-posinset]');
    return li ? [Number(li.getAttribute('aria-posinset')), Number(li.getAttribute('aria-setsize')), el.textContent] : [el?.tagName ?? null];`);

// End from the keyboard reaches the last row, whole in view, reading
// `lastText` and standing `lastTop` px below the list's first row (where
// the rows above it, drawn or not, put it); Home the first.
async function reachEnds(list, count, lastText, lastTop) {
  await app.pressKeys('End');
  const last = await waitFor(`the last row of ${list} focused`, async () => {
    const f = await focused();
    return f[0] === count ? f : null;
  });
  assert.deepEqual(last.slice(0, 2), [count, count]);
  assert.match(last[2], lastText);
  assert.equal(await app.session.execute(INSIDE, list), true, `the last row of ${list} in view`);
  assert.equal(await app.session.execute(TOP, list), lastTop, `the place of the last row of ${list}`);
  await app.pressKeys('Home');
  await waitFor(`the first row of ${list} focused`, async () => (await focused())[0] === 1);
}

// How far below the top of its list's content the focused row's item is.
const TOP = `
  const list = document.querySelector(arguments[0]);
  const item = document.activeElement.closest('li');
  return Math.round(item.getBoundingClientRect().top - list.getBoundingClientRect().top + list.scrollTop);`;

// The focused row lies inside its list's box.
const INSIDE = `
  const list = document.querySelector(arguments[0]).getBoundingClientRect();
  const row = document.activeElement.getBoundingClientRect();
  return row.top >= list.top - 1 && row.bottom <= list.bottom + 1;`;

// The last of each list: the oldest run, the last result (one in 1,000
// fails), the last suite made.
const LAST_RUN = new RegExp(`^FailedScheduled.+1234 ms${COUNTS}Email sent$`);
const lastResult = (count) => (count % 1000 === 0 ? `500 Internal Server Error0/1 tests` : '200 OK1/1 tests');

// A failing test leaves the window as it was in the artefacts.
function shotOnFailure(name, body) {
  return async () => {
    try {
      await body();
    } catch (error) {
      await app.saveScreenshot(`failed-${name}.png`).catch(() => {});
      throw error;
    }
  };
}

test('100,000 suites, runs, results and next times show about as soon as 100 do, and the keys reach every one', shotOnFailure('suite-lists', async () => {
  const figures = {};
  const memory = {};
  for (const count of [FEW, MANY]) {
    const shown = await showLists(app, NAMES[count]);
    figures[count] = { suites: shown.suites.shown, runs: shown.runs.shown, clickSuite: shown.runs.acted, results: shown.results.shown, clickRun: shown.results.acted, clickResult: shown.result.acted };
    memory[count] = pageMemory(app);
    // Every list of the view from the keys, each from its chosen row (the
    // suites' last: choosing a suite again closes its run).
    // (Runs two lines high at this width; results a line, and one more
    // for each failed test of the one in 1,000 that fails; suites two
    // lines, three for every third, which runs every 15 minutes.)
    await click(row(HISTORY, 1));
    await reachEnds(HISTORY, count, LAST_RUN, (count - 1) * 46);
    await click(row(RESULTS, 2));
    await reachEnds(RESULTS, count, new RegExp(`^Iteration ${count / 10} · Request 10${lastResult(count)}$`), (count - 1) * 28 + Math.floor((count - 1) / 1000) * 20);
    if (count === MANY) {
      await pointerAway(app);
      await checkView(app, 'suite-lists-100000');
    }
    await click(row(SUITES, 2));
    await reachEnds(SUITES, count, new RegExp(`^Suite ${count}Manual only$`), (count - 1) * 50 + Math.floor((count - 1) / 3) * 16);
    figures[count].preview = (await showPreview(app, vendor, count)).shown;
    await click('.schedule-preview > ul');
    await app.pressKeys('End');
    await waitFor('the last time in view', () =>
      app.session.execute(
        `const list = document.querySelector('.schedule-preview > ul');
         const last = list.querySelector('li[aria-posinset="' + arguments[0] + '"]');
         return !!last && last.getBoundingClientRect().bottom <= list.getBoundingClientRect().bottom + 1 && list.scrollTop > 0 &&
           Math.round(last.getBoundingClientRect().top - list.getBoundingClientRect().top + list.scrollTop) === (arguments[0] - 1) * 18;`,
        count,
      ),
    );
    if (count === MANY) {
      await pointerAway(app);
      await checkView(app, 'suite-editor-preview-100000');
    }
    await app.session.clickText('.suite-editor-actions button', 'Close');
  }
  const few = figures[FEW];
  const many = figures[MANY];
  const report = Object.keys(few)
    .map((k) => `${k} ${many[k].toFixed(0)} ms against ${few[k].toFixed(0)} ms`)
    .join(', ');
  for (const key of Object.keys(few)) assert.ok(many[key] <= 3 * few[key] + 100, `${MANY} within 3× (+100 ms) of ${FEW}: ${report}`);
  // Suites, runs and results are held at once.
  const perEntry = ((memory[MANY] - memory[FEW]) * 1024) / (3 * MANY);
  assert.ok(perEntry <= KIB_AN_ENTRY, `the page took ${perEntry.toFixed(2)} KiB an entry (${memory[FEW].toFixed(0)} → ${memory[MANY].toFixed(0)} MiB)`);
  console.log(`${report}; memory ${memory[FEW].toFixed(0)} → ${memory[MANY].toFixed(0)} MiB, ${perEntry.toFixed(2)} KiB an entry`);
}));

const active = () =>
  app.session.execute(`
    const el = document.activeElement;
    return [el?.tagName ?? null, el?.getAttribute('aria-label') ?? el?.textContent ?? null, el?.closest('form')?.getAttribute('aria-label') ?? null];`);
const saveDisabled = () => app.session.execute("return document.querySelector('.suite-editor-actions button[type=submit]').disabled;");

// Each run's counts drawn: whole, or else with the whole text as tooltip.
const COUNTS_SHOWN = `
  return Array.from(document.querySelectorAll('.suite-runs .run-counts'), (c) => [c.textContent, c.scrollWidth <= c.clientWidth, c.title === c.textContent]);`;

test('the suite editor keeps the keyboard’s place, and a run’s counts are whole at 1200 px', shotOnFailure('suite-editor-focus', async () => {
  await openSuites(app, NAMES[FEW]);
  const suite2 = () => app.session.waitForText('.suites-list .suite-name', 'Suite 2');
  await click(await suite2());
  await app.session.waitForElement('.suite-runs .run-counts');
  assert.equal(await app.session.execute('return window.innerWidth;'), 1200);
  const wide = await app.session.execute(COUNTS_SHOWN);
  assert.deepEqual(wide.slice(0, 2), [
    ['100 requests, 0 failed · 100 tests, 0 failed', true, true],
    [COUNTS, true, true],
  ]);
  assert.ok(wide.every(([, whole]) => whole), JSON.stringify(wide));

  // "New suite" puts the focus in its Name; Save waits for a name and a
  // request ticked.
  await click('.suites-list > button.primary');
  await app.session.waitForElement('form.suite-editor[aria-label="New suite"]');
  await waitFor('the focus in the new suite’s Name', async () => JSON.stringify(await active()) === JSON.stringify(['INPUT', 'Name', 'New suite']));
  assert.equal(await saveDisabled(), true, 'no name');
  await app.typeText('Smoke');
  await waitFor('Save on with a name', async () => !(await saveDisabled()));
  await click('.suite-request');
  await waitFor('Save off with no request ticked', saveDisabled);
  await click('.suite-request');
  await waitFor('Save on again', async () => !(await saveDisabled()));

  // After Save the focus stays on it, in the form that now edits the suite.
  await click('.suite-editor-actions button[type=submit]');
  await app.session.waitForText('.suite-editor [role=status]', 'Saved');
  await app.roundTrip();
  assert.deepEqual(await active(), ['BUTTON', 'Save', 'Edit suite']);
  await app.session.clickText('.suite-editor-actions button', 'Close');

  // At the narrowest window a count cut short keeps its whole text as
  // its tooltip.
  await app.session.setWindowRect({ width: 900, height: 560 });
  try {
    await waitFor('the narrow window', async () => (await app.session.execute('return window.innerWidth;')) === 900);
    await click(await suite2());
    await app.session.waitForElement('.suite-runs .run-counts');
    const narrow = await app.session.execute(COUNTS_SHOWN);
    assert.ok(narrow.length > 0 && narrow.every(([, whole, tooltip]) => whole || tooltip), JSON.stringify(narrow));
  } finally {
    await app.session.setWindowRect({ width: 1200, height: 800 });
  }
}));

// The share of a rectangle's pixels that differ between two screenshots by
// more than a shade (the overlay scroll bar's strip at a list's right edge
// left out by the caller).
function differing(a, b, { left, top, right, bottom }, skip = []) {
  let all = 0;
  let differ = 0;
  for (let y = Math.round(top); y < Math.round(bottom); ++y) {
    for (let x = Math.round(left); x < Math.round(right); ++x) {
      if (skip.some((s) => x >= s.x && x < s.x + s.width && y >= s.y && y < s.y + s.height)) continue;
      all += 1;
      if (a.at(x, y).some((c, i) => Math.abs(c - b.at(x, y)[i]) > 24)) differ += 1;
    }
  }
  return all === 0 ? 0 : differ / all;
}

// A tooltip stands over the run history while a run arrives: the window's
// screenshot shows what the screen shows, the tooltip where it stands and
// every row around it as the page now draws it. (Of the window itself, the
// X server hands back under a tooltip what it kept from before: the rows
// from before the run came, which read as one row painted over another.)
test('a run arriving under a tooltip: the screenshot shows the tooltip, and the rows as the page has them', shotOnFailure('history-tooltip', async () => {
  await openSuites(app, NAMES[FEW]);
  await click(await app.session.waitForText('.suites-list .suite-name', 'Suite 2'));
  await app.session.waitForElement(`${row(HISTORY, 1)} .run-counts`);
  await pointerAway(app);
  await app.roundTrip();
  const bar = await app.session.execute('return window.outerHeight - window.innerHeight;');
  // The list's rows in the screenshot, less the overlay scroll bar's strip.
  const list = await app.session.execute(`
    const r = document.querySelector(arguments[0]).getBoundingClientRect();
    return { left: r.left, top: r.top + arguments[1], right: r.right - 16, bottom: r.bottom + arguments[1] };`, HISTORY, bar);
  const shot = async (file) => {
    const { path, popups } = await app.screenshot(file);
    return { image: readPng(path), popups };
  };
  const plain = await shot('history-before-tooltip.png');

  const counts = await app.session.waitForElement(`${row(HISTORY, 1)} .run-counts`);
  const { x, y, env } = await app.screenPoint(counts, { x: 80 });
  await run('xdotool', ['mousemove', '--sync', String(x), String(y)], { env });
  // The tooltip stands in the screenshot once it is drawn. On a loaded
  // machine the toolkit now and then lets a hover go by without one (its
  // question to the view came before the page had named the tooltip):
  // a pointer that has rested a while without one moves a pixel, as a
  // hand does, and is asked about anew.
  const areaOf = (p) => ({ left: p.x, top: p.y, right: p.x + p.width, bottom: p.y + p.height });
  let polls = 0;
  const tip = await waitFor('the tooltip drawn in the screenshot', async () => {
    const s = await shot('history-tooltip.png');
    if (s.popups.length > 0) return differing(s.image, plain.image, areaOf(s.popups[0])) > 0.5 ? s : null;
    if (++polls % 40 === 0) await run('xdotool', ['mousemove', String(x + ((polls / 40) % 2)), String(y)], { env });
    return null;
  });

  // A run started elsewhere: the history gains a row at its top.
  const first = () => app.session.execute("return document.querySelector(arguments[0])?.textContent ?? '';", row(HISTORY, 1));
  const was = await first();
  const tokens = await vendor.control('POST', 'tokens', { email: 'ada@example.test' });
  const suites = await fetch(`${vendor.url}/api/v1/projects/0190f000-0000-7000-8000-000000000000/suites`, { headers: { authorization: `Bearer ${tokens.accessToken}` } }).then((r) => r.json());
  await fetch(`${vendor.url}/api/v1/suites/${suites[1].id}/runs`, { method: 'POST', headers: { authorization: `Bearer ${tokens.accessToken}` } });
  await waitFor('the new run at the top of the history', async () => (await first()) !== was);
  await app.roundTrip();
  const under = await shot('history-run-under-tooltip.png');
  await pointerAway(app);
  const after = await waitFor('the tooltip gone', async () => {
    const s = await shot('history-run-arrived.png');
    return s.popups.length === 0 ? s : null;
  });
  assert.ok(differing(under.image, after.image, list, under.popups) < 0.002, 'around the tooltip every row is drawn as the page has it');
  for (const p of under.popups) assert.ok(differing(under.image, tip.image, areaOf(p)) < 0.002, 'under the tooltip nothing of the rows shows through');
}));
