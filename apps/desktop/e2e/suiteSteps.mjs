// The suites view with long lists, as steps for the end-to-end tests and
// the benchmark of the suite lists: projects whose lists the stand-in
// vendor server makes from a count, each list shown and timed from its
// answer reaching the page, real clicks on its rows timed to the frame
// that shows them pressed, and the page's memory.

import { memoryOf, run, webProcesses } from './harness.mjs';
import { choose } from './requestSteps.mjs';
import { requestItem, waitForContextMenu } from './steps.mjs';

export const SUITES = '.suites-list > ul';
export const HISTORY = '.suite-runs';
export const RESULTS = '.suite-results';
// A run's counters as the runs besides the newest carry them.
export const SUMMARY = { totalRequests: 12, failedRequests: 6, totalTests: 12, failedTests: 0, durationMs: 1234 };
export const COUNTS = '12 requests, 6 failed · 12 tests, 0 failed';

// The button of row n (from 1) of a list.
export const row = (list, n) => `${list} > li[aria-posinset="${n}"] > button`;

// A project of `count` suites in the workspace, "Suite 1" (shown first) with
// no runs and "Suite 2" with `count` runs, the newest of them with `count`
// results; pages of runs hold up to `runsPerPage`.
export async function seedLongLists(vendor, workspaceId, { id, name, count }) {
  const doc = { id, name, description: '', variables: [], auth: { type: 'inherit' }, scripts: { preRequest: '', test: '' } };
  const ping = `${id.slice(0, -4)}ffff`;
  await vendor.control('POST', 'documents', { workspaceId, kind: 'project', doc: { ...doc, items: [requestItem(ping, 'Ping')] } });
  await vendor.control('POST', `projects/${id}/suites`, { count });
  const tokens = await vendor.control('POST', 'tokens', { email: 'ada@example.test' });
  const suites = await fetch(`${vendor.url}/api/v1/projects/${id}/suites`, { headers: { authorization: `Bearer ${tokens.accessToken}` } }).then((r) => r.json());
  await vendor.control('POST', `suites/${suites[1].id}/runs`, { count, results: count, summary: SUMMARY, notification: 'sent' });
}

// In the page: once an element of `shown` is drawn that was not before,
// the time of the frame after it (and the clock's); once `acted` matches,
// the clock's time of the frame after it.
const WATCH = `
  const [shown, acted] = arguments;
  if (shown) for (const old of document.querySelectorAll(shown)) old.dataset.seen = '';
  const w = (window.__watch = { shown: shown ? null : 0, shownAt: null, acted: null });
  const look = () => requestAnimationFrame(() => {
    if (w.shown === null && document.querySelector(shown + ':not([data-seen])'))
      requestAnimationFrame(() => {
        w.shown = performance.now();
        w.shownAt = Date.now();
      });
    if (w.acted === null && acted && document.querySelector(acted)) requestAnimationFrame(() => (w.acted = Date.now()));
    if (w.shown === null || (acted && w.acted === null)) look();
  });
  look();
  return null;`;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Does `act` and waits, with round trips into the page one after another,
// for the list of `shown` to be drawn (and `acted` to match). Resolves with
// the ms from the list's answer (its latest `mark`) to the frame showing
// it and from the start of `act`, from act's answer (a press's time) to
// the frame after `acted` matched, and the longest round trip meanwhile.
export async function timed(app, act, { mark, shown, acted = null, timeoutMs = 180000 }) {
  await app.session.execute(WATCH, shown, acted);
  const started = Date.now();
  const pressed = await act();
  const end = Date.now() + timeoutMs;
  let longestTrip = 0;
  for (;;) {
    const start = performance.now();
    const w = await app.session.execute('const w = window.__watch; return w.shown !== null && (w.acted !== null || !arguments[0]) ? w : null;', acted);
    longestTrip = Math.max(longestTrip, performance.now() - start);
    if (w) {
      const at = mark && (await app.session.execute("return performance.getEntriesByName(arguments[0], 'mark').at(-1)?.startTime ?? null;", mark));
      return { shown: mark ? w.shown - at : null, fromAction: shown ? w.shownAt - started : null, acted: acted ? w.acted - pressed : null, longestTrip };
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${shown ?? acted} drawn`);
    await sleep(20);
  }
}

// A real click through the X server on the element of `css` (or the
// element), scrolled into view first as a hand would, with `button` (3 is
// the right one); resolves with the time of the press. One xdotool for the
// move and the press, in order (a --sync move waits for a move, and the
// pointer may stand there).
export async function clickAt(app, css, button = 1) {
  const element = typeof css === 'string' ? await app.session.waitForElement(css) : css;
  await app.session.execute("arguments[0].scrollIntoView({ block: 'nearest' }); return null;", element);
  const { x, y, env } = await app.screenPoint(element);
  const pressed = Date.now();
  await run('xdotool', ['mousemove', String(x), String(y), 'click', String(button)], { env });
  return pressed;
}

// The pointer off the window, so that no tooltip stands in a screenshot.
export async function pointerAway(app) {
  await run('xdotool', ['mousemove', '1279', '1023'], { env: { ...process.env, DISPLAY: app.display } });
}

// Picks the project and opens its suites from its menu, once `pick` has
// picked the entry (by default at once).
export async function openSuites(app, name, pick = () => app.pickMenu(['Test suites'], 'context')) {
  await choose(app, 'Project', `🔗 ${name}`);
  await app.session.waitForText('.project-switcher-label', `🔗 ${name}`);
  const before = (await app.menus()).contextMenusShown;
  await (await app.session.waitForElement('button[aria-label="Project actions"]:not([disabled])')).click();
  await waitForContextMenu(app, before + 1);
  return pick();
}

// The suites of a project, then its second suite's runs, then the newest
// run's results, each timed as it is shown (and the click on its row), and
// the click on a result.
export async function showLists(app, name) {
  const suites = await openSuites(app, name, () =>
    timed(app, () => app.pickMenu(['Test suites'], 'context'), { mark: 'quorvane:suites-received', shown: `${SUITES} > li:not([aria-hidden])` }),
  );
  const runs = await timed(app, () => clickAt(app, row(SUITES, 2)), {
    mark: 'quorvane:suite-runs-received',
    shown: `${HISTORY} > li:not([aria-hidden])`,
    acted: `${row(SUITES, 2)}[aria-pressed="true"]`,
  });
  const results = await timed(app, () => clickAt(app, row(HISTORY, 1)), {
    mark: 'quorvane:suite-run-received',
    shown: `${RESULTS} > li:not([aria-hidden])`,
    acted: `${row(HISTORY, 1)}[aria-pressed="true"]`,
  });
  const result = await timed(app, () => clickAt(app, row(RESULTS, 2)), { shown: null, acted: `${row(RESULTS, 2)}[aria-pressed="true"]` });
  return { suites, runs, results, result };
}

// The second suite's editor, and the preview of "Every 5 minutes" in it
// with `count` times, timed as it is shown.
export async function showPreview(app, vendor, count) {
  await vendor.control('PUT', 'lists', { previewTimes: count });
  await app.session.clickText('.suite-actions button', 'Edit');
  await app.session.waitForElement('form.suite-editor select[aria-label="Schedule"]');
  return timed(app, () => choose(app, 'Schedule', 'Every 5 minutes'), { mark: 'quorvane:schedule-preview-received', shown: '.schedule-preview li' });
}

// The resident memory of the engine's web processes under the program, in MiB.
export const pageMemory = (app) => webProcesses(app.pid).reduce((sum, pid) => sum + memoryOf(pid).rss, 0);
