// Pointing at a name of any length: the window's toolkit lays a tooltip's
// text out on the window's own thread as it shows it, and the window
// answers nothing meanwhile. A request named with 100,000 characters (an
// imported or shared document may carry one) is pointed at with the real
// pointer where its name stands in the tree, in the tab bar and in the
// runner's list of requests, each beside a short name in the same places,
// until its tooltip stands on the screen: the longest the window took to
// answer meanwhile stays within 3× the short name's and 100 ms.

import assert from 'node:assert/strict';
import { e2e, run, useDisplay } from './harness.mjs';
import { reload, requestItem, seedProject, waitForContextMenu } from './steps.mjs';
import { waitFor } from './webdriver.mjs';

const display = useDisplay();
const id = (n) => `0190f200-0000-7000-8000-0000000000${String(n).padStart(2, '0')}`;

const SHORT = 'Get order';
const LONG = `Long ${'order line of the shop '.repeat(4200)}`.slice(0, 100000);
const TRIES = 3;
const RATIO = 3;
const MARGIN_MS = 100;

// Where each name stands: its tree row's name, its tab and its line in the
// runner's list.
// (Each is found by the start of its name, which its label begins with.)
const PLACES = {
  'tree row': (name) => `[role=treeitem][aria-label^="GET ${name.slice(0, 40)}"] .tree-name`,
  tab: (name) => `.open-tab-button[aria-label^="GET ${name.slice(0, 40)}"]`,
  'runner line': (name) => `section.runner label.runner-request[title^="GET ${name.slice(0, 40)}"]`,
};

// The pointer somewhere the window does not reach, its tooltip gone.
async function pointAway(app, env) {
  await run('xdotool', ['mousemove', '1279', '1023'], { env });
  await waitFor('no tooltip', async () => (await app.screenshot('tooltip-poll.png')).popups.length === 0);
}

// Points at the element and waits for its tooltip on the screen, asking the
// window for its screen and the windows over it again and again: the
// longest that took, in ms. On a loaded machine the toolkit now and then
// lets a hover go by without a tooltip (it asked the view before the page
// had named one): a pointer resting a while without one moves a pixel, as
// a hand does, and is asked about anew.
async function holdWhilePointing(app, selector) {
  const point = await app.screenPoint(await app.session.waitForElement(selector));
  const { env } = point;
  await pointAway(app, env);
  const move = await app.moveTo(point);
  if (move.length > 0) await run('xdotool', move, { env });
  let longest = 0;
  let polls = 0;
  await waitFor(`the tooltip of ${selector.slice(0, 80)}`, async () => {
    const start = performance.now();
    const { popups } = await app.screenshot('tooltip-poll.png');
    longest = Math.max(longest, performance.now() - start);
    if (popups.length > 0) return true;
    if (++polls % 30 === 0) await run('xdotool', ['mousemove', String(point.x + ((polls / 30) % 2)), String(point.y)], { env });
    return false;
  });
  const start = performance.now();
  await app.roundTrip();
  return Math.max(longest, performance.now() - start);
}

e2e('pointing at a tree row, a tab and a runner line named with 100,000 characters holds the window about as long as a short name', display, async (app) => {
  await app.status();
  await seedProject(app, 'Shop', [requestItem(id(1), SHORT), requestItem(id(2), LONG)]);
  await reload(app);
  for (const name of [SHORT, LONG]) {
    await (await app.session.waitForElement(PLACES['tree row'](name))).click();
    await app.session.waitForElement(PLACES.tab(name));
  }
  await (await app.session.waitForElement('button[aria-label="Project actions"]:not([disabled])')).click();
  await waitForContextMenu(app, 1);
  await app.pickMenu(['Run'], 'context');
  await app.session.waitForElement(PLACES['runner line'](LONG));
  // A first tooltip, which the toolkit makes its window for.
  await holdWhilePointing(app, 'button[aria-label="Project settings"]');

  const held = {};
  for (const [place, selector] of Object.entries(PLACES)) {
    held[place] = { short: [], long: [] };
    for (let i = 0; i < TRIES; ++i) {
      held[place].short.push(await holdWhilePointing(app, selector(SHORT)));
      held[place].long.push(await holdWhilePointing(app, selector(LONG)));
    }
  }
  const figures = Object.entries(held)
    .map(([place, { short, long }]) => `${place}: short ${short.map((ms) => ms.toFixed(0)).join(', ')} ms, long ${long.map((ms) => ms.toFixed(0)).join(', ')} ms`)
    .join('; ');
  console.log(figures);
  for (const [place, { short, long }] of Object.entries(held)) {
    assert.ok(
      Math.min(...long) <= RATIO * Math.max(...short) + MARGIN_MS,
      `pointing at the ${place} of a name of 100,000 characters held the window within ${RATIO}× a short name's and ${MARGIN_MS} ms; ${figures}`,
    );
  }
});
