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
import { launch, memoryOf, run, startDisplay, webProcesses } from './harness.mjs';
import { checkView } from './checks.mjs';
import { choose } from './requestSteps.mjs';
import { seedServer, startKeyring, startVendorServer } from './server.mjs';
import { requestItem, waitForContextMenu } from './steps.mjs';
import { waitFor } from './webdriver.mjs';

const FEW = 100;
const MANY = 100000;
// A page's memory for each entry of the long lists, at most.
const KIB_AN_ENTRY = 4;
const SUMMARY = { totalRequests: 12, failedRequests: 6, totalTests: 12, failedTests: 0, durationMs: 1234 };
const COUNTS = '12 requests, 6 failed · 12 tests, 0 failed';
const project = (n) => `0190f000-0000-7000-8000-00000000000${n}`;
const PROJECTS = { [FEW]: project(1), [MANY]: project(2) };
const NAMES = { [FEW]: 'Few', [MANY]: 'Many' };

let screen;
let vendor;
let keyring;
let app;

before(async () => {
  [screen, vendor, keyring] = await Promise.all([startDisplay(), startVendorServer(), startKeyring()]);
  const team = await vendor.control('POST', 'workspaces', { name: 'Team', members: [{ email: 'ada@example.test', role: 'owner' }] });
  // In each project "Suite 1", shown first, has no runs; "Suite 2" holds
  // the runs, the newest with as many results.
  for (const count of [FEW, MANY]) {
    const doc = { id: PROJECTS[count], name: NAMES[count], description: '', variables: [], auth: { type: 'inherit' }, scripts: { preRequest: '', test: '' } };
    await vendor.control('POST', 'documents', { workspaceId: team.id, kind: 'project', doc: { ...doc, items: [requestItem(project(count === FEW ? 3 : 4), 'Ping')] } });
    const { first } = await vendor.control('POST', `projects/${PROJECTS[count]}/suites`, { count });
    const second = await secondSuite(first, count);
    await vendor.control('POST', `suites/${second}/runs`, { count, results: count, summary: SUMMARY, notification: 'sent' });
  }
  await vendor.control('PUT', 'lists', { runsPerPage: MANY });
  await vendor.control('POST', 'sign-in-as', { email: 'ada@example.test' });
  app = await launch(screen.display, 'suite-lists', { seed: (dirs) => seedServer(dirs, vendor.url), env: { DBUS_SESSION_BUS_ADDRESS: keyring.address } });
  await app.status();
  await app.session.clickText('button.account-menu-button', 'Sign in');
  await waitFor('the stored server address', async () => (await app.session.execute('return document.querySelector(\'dialog[aria-label="Sign in to Quorvane"] input\')?.value;')) === vendor.url);
  await app.session.clickText('dialog button', 'Sign in with Google');
  await app.session.waitForText('button.account-menu-button', 'Ada');
});

after(async () => {
  await app?.close().catch(() => {});
  vendor?.stop();
  keyring?.stop();
  screen?.stop();
});

// The second suite a count made: suites are listed in the order made.
async function secondSuite(first, count) {
  const tokens = await vendor.control('POST', 'tokens', { email: 'ada@example.test' });
  const listed = await fetch(`${vendor.url}/api/v1/projects/${PROJECTS[count]}/suites`, { headers: { authorization: `Bearer ${tokens.accessToken}` } }).then((r) => r.json());
  assert.equal(listed[0].id, first);
  return listed[1].id;
}

// In the page: once an element of `shown` is drawn that was not before,
// the time of the frame after it, and that of the latest `mark` (the
// list's answer reaching the page); once `acted` matches, the clock's time
// of the frame after it.
const WATCH = `
  const [shown, acted] = arguments;
  if (shown) for (const old of document.querySelectorAll(shown)) old.dataset.seen = '';
  const w = (window.__watch = { shown: shown ? null : 0, acted: null });
  const look = () => requestAnimationFrame(() => {
    if (w.shown === null && document.querySelector(shown + ':not([data-seen])')) requestAnimationFrame(() => (w.shown = performance.now()));
    if (w.acted === null && acted && document.querySelector(acted)) requestAnimationFrame(() => (w.acted = Date.now()));
    if (w.shown === null || (acted && w.acted === null)) look();
  });
  look();
  return null;`;

// Does `act` and waits for the list of `shown` to be drawn: ms from its
// answer (the mark) to the frame showing it, and from a real click's
// press (act's answer) to the frame after `acted` matched.
async function timed(act, { mark, shown, acted = null }) {
  await app.session.execute(WATCH, shown, acted);
  const pressed = await act();
  const w = await waitFor(`${shown ?? acted} drawn`, () => app.session.execute('const w = window.__watch; return w.shown !== null && (w.acted !== null || !arguments[0]) ? w : null;', acted), {
    timeoutMs: 180000,
  });
  const at = await app.session.execute("return performance.getEntriesByName(arguments[0], 'mark').at(-1)?.startTime ?? null;", mark);
  return { shown: w.shown - at, acted: acted ? w.acted - pressed : null };
}

// A real click through the X server on the element of `css` (or the
// element); resolves with the time of the press. (Without --sync: it waits
// for a move, and the pointer may stand there already. The X server takes
// the move before the press after it.)
async function click(css) {
  const element = typeof css === 'string' ? await app.session.waitForElement(css) : css;
  // Scrolled to first, as a hand does: the driver finds no place for an
  // element out of view.
  await app.session.execute("arguments[0].scrollIntoView({ block: 'nearest' }); return null;", element);
  const { x, y, env } = await app.screenPoint(element);
  await run('xdotool', ['mousemove', String(x), String(y)], { env });
  const pressed = Date.now();
  await run('xdotool', ['click', '1'], { env });
  return pressed;
}

// The focused element's place in its list and its text.
const focused = () =>
  app.session.execute(`
    const el = document.activeElement;
    const li = el?.closest('li[aria-posinset]');
    return li ? [Number(li.getAttribute('aria-posinset')), Number(li.getAttribute('aria-setsize')), el.textContent] : [el?.tagName ?? null];`);

// End from the keyboard reaches the last row, whole in view, reading
// `lastText`; Home the first.
async function reachEnds(list, count, lastText) {
  await app.pressKeys('End');
  const last = await waitFor(`the last row of ${list} focused`, async () => {
    const f = await focused();
    return f[0] === count ? f : null;
  });
  assert.deepEqual(last.slice(0, 2), [count, count]);
  assert.match(last[2], lastText);
  assert.equal(await app.session.execute(INSIDE, list), true, `the last row of ${list} in view`);
  await app.pressKeys('Home');
  await waitFor(`the first row of ${list} focused`, async () => (await focused())[0] === 1);
}

// The focused row lies inside its list's box.
const INSIDE = `
  const list = document.querySelector(arguments[0]).getBoundingClientRect();
  const row = document.activeElement.getBoundingClientRect();
  return row.top >= list.top - 1 && row.bottom <= list.bottom + 1;`;

const pageMemory = () => webProcesses(app.pid).reduce((sum, pid) => sum + memoryOf(pid).rss, 0);

// Opens the suites of a project from its menu, once `pick` has picked it.
async function openSuites(count, pick = () => app.pickMenu(['Test suites'], 'context')) {
  await choose(app, 'Project', `🔗 ${NAMES[count]}`);
  await app.session.waitForText('.project-switcher-label', `🔗 ${NAMES[count]}`);
  const before = (await app.menus()).contextMenusShown;
  await (await app.session.waitForElement('button[aria-label="Project actions"]:not([disabled])')).click();
  await waitForContextMenu(app, before + 1);
  return pick();
}
// The time the list takes to show.
const showSuites = (count) =>
  openSuites(count, () => timed(() => app.pickMenu(['Test suites'], 'context'), { mark: 'quorvane:suites-received', shown: `${SUITES} > li:not([aria-hidden])` }));

const row = (list, n) => `${list} > li[aria-posinset="${n}"] > button`;
const SUITES = '.suites-list > ul';

async function showLists(count) {
  const times = {};
  times.suites = (await showSuites(count)).shown;
  // The second suite, its runs, the newest run's results.
  const history = await timed(() => click(row(SUITES, 2)), { mark: 'quorvane:suite-runs-received', shown: '.suite-runs > li:not([aria-hidden])', acted: `${row(SUITES, 2)}[aria-pressed="true"]` });
  times.runs = history.shown;
  times.clickSuite = history.acted;
  const results = await timed(() => click(row('.suite-runs', 1)), { mark: 'quorvane:suite-run-received', shown: '.suite-results > li:not([aria-hidden])', acted: `${row('.suite-runs', 1)}[aria-pressed="true"]` });
  times.results = results.shown;
  times.clickRun = results.acted;
  times.clickResult = (await timed(() => click(row('.suite-results', 2)), { mark: 'quorvane:suite-run-received', shown: null, acted: `${row('.suite-results', 2)}[aria-pressed="true"]` })).acted;
  return times;
}

// The preview of "Every 5 minutes" in the second suite's editor.
async function showPreview(count) {
  await vendor.control('PUT', 'lists', { previewTimes: count });
  await app.session.clickText('.suite-actions button', 'Edit');
  await app.session.waitForElement('form.suite-editor select[aria-label="Schedule"]');
  return (await timed(() => choose(app, 'Schedule', 'Every 5 minutes'), { mark: 'quorvane:schedule-preview-received', shown: '.schedule-preview li' })).shown;
}

const figures = {};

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
  const memory = {};
  for (const count of [FEW, MANY]) {
    figures[count] = await showLists(count);
    memory[count] = pageMemory();
    // Every list of the view from the keys, each from its chosen row.
    await click(row(SUITES, 2));
    await reachEnds(SUITES, count, new RegExp(`^Suite ${count}Manual only$`));
    await click(row('.suite-runs', 1));
    await reachEnds('.suite-runs', count, LAST_RUN);
    await click(row('.suite-results', 2));
    await reachEnds('.suite-results', count, new RegExp(`^Iteration ${count / 10} · Request 10${lastResult(count)}$`));
    if (count === MANY) await checkView(app, 'suite-lists-100000');
    figures[count].preview = await showPreview(count);
    await click('.schedule-preview > ul');
    await app.pressKeys('End');
    await waitFor('the last time in view', () =>
      app.session.execute(
        `const list = document.querySelector('.schedule-preview > ul');
         const last = list.querySelector('li[aria-posinset="' + arguments[0] + '"]');
         return !!last && last.getBoundingClientRect().bottom <= list.getBoundingClientRect().bottom + 1 && list.scrollTop > 0;`,
        count,
      ),
    );
    if (count === MANY) await checkView(app, 'suite-editor-preview-100000');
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
  await openSuites(FEW);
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
