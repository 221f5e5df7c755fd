// A store of 100,000 projects, the selected one with 100,000 environments,
// beside one of 100 of each: the window starts within 3× (plus 2 s) the
// time the small store takes, and the project switcher and the
// environment selector open (by a real click) and pick an entry (by real
// keys) within 3× (plus 100 ms) of the same with 100. The switcher of
// 100,000 passes the view checks in both palettes, open.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { checkView } from './checks.mjs';
import { freshDirs, launch, run, useDisplay } from './harness.mjs';
import { environmentName, projectName, storeWithProjects } from './steps.mjs';
import { clickAt } from './suiteSteps.mjs';
import { waitFor } from './webdriver.mjs';

const display = useDisplay();

const FEW = 100;
const MANY = 100000;
const SWITCHER = '[aria-label="Project"]';
const SELECTOR = '[aria-label="Environment"]';

// The window started: the status bar with the core's answer, the first
// project selected and its environments in the selector (the engine's
// select of them all, or the page's own button once there are many).
const STARTED = `
  const [project, environments] = arguments;
  const selector = document.querySelector('${SELECTOR}');
  return !!document.querySelector('.shell-status-info') &&
    document.querySelector('.project-switcher-label')?.textContent === project &&
    !!selector && (selector.tagName === 'SELECT' ? selector.options.length === environments + 2 : environments > 1000);`;

// A select's list is open: the engine's own takes the input from the
// window, the page's own is a list that has the focus.
const OPEN = "return !document.hasFocus() || document.activeElement?.getAttribute('role') === 'listbox';";

// A real click on the select, timed from the press to its list open.
async function opened(app, css) {
  const pressed = await clickAt(app, css);
  await waitFor(`the list of ${css} open`, () => app.session.execute(OPEN));
  return Date.now() - pressed;
}

// Real keys into the open list, ending with Return, timed from the first
// to the page showing the pick.
async function picked(app, keys, shown, ...args) {
  const pressed = Date.now();
  await run('xdotool', ['key', ...keys, 'Return'], { env: { ...process.env, DISPLAY: app.display } });
  await waitFor(`the pick after ${keys.join(' ')}`, () => app.session.execute(shown, ...args));
  return Date.now() - pressed;
}

const LABEL_IS = "return document.querySelector('.project-switcher-label')?.textContent === arguments[0];";
const ACTIVE_IS = "return document.querySelector('.shell-status-environment')?.textContent === arguments[0];";

// Each figure of the many beside the same of the few: the start within
// 3× plus 2 s, the rest within 3× plus 100 ms.
function assertWithin(key, many, few) {
  const margin = key === 'start' ? 2000 : 100;
  assert.ok(many <= 3 * few + margin, `${key} at ${MANY} within 3× (+${margin} ms) of ${FEW}: ${many} ms against ${few} ms`);
}

// One start on a store of `count` projects and environments, and a pick
// of the last environment, then of the last project, from the keys; with
// the figures of the few, each is held against its own as soon as it is
// measured.
async function measure(count, few = null) {
  const dirs = freshDirs(`many-projects-${count}`);
  await storeWithProjects(dirs, { projects: count, environments: count });
  const began = Date.now();
  const app = await launch(display(), `many-projects-${count}`, { keepDirs: dirs });
  const figures = {};
  const note = (key, ms) => {
    figures[key] = ms;
    if (few) assertWithin(key, ms, few[key]);
  };
  let failed = true;
  try {
    await waitFor('the window started', () => app.session.execute(STARTED, projectName(0), count), { timeoutMs: 180000 });
    note('start', Date.now() - began);
    // The last entries: "Manage environments…" below the environments,
    // "New project…" and "Import…" below the projects.
    note('selectorOpen', await opened(app, SELECTOR));
    note('selectorPick', await picked(app, ['End', 'Up'], ACTIVE_IS, `${environmentName(count - 1)} · 1 variable`));
    note('switcherOpen', await opened(app, SWITCHER));
    note('switcherPick', await picked(app, ['End', 'Up', 'Up'], LABEL_IS, projectName(count - 1)));
    if (few) {
      await opened(app, SWITCHER);
      await checkView(app, `project-switcher-${count}`);
      await run('xdotool', ['key', 'Escape'], { env: { ...process.env, DISPLAY: app.display } });
      await waitFor('the list closed', async () => !(await app.session.execute(OPEN)));
    }
    failed = false;
    return figures;
  } finally {
    if (failed) await app.saveScreenshot(`failed-many-projects-${count}.png`).catch(() => {});
    await app.close();
  }
}

test('100,000 projects and environments start the window, and open and pick in the switcher and the selector, about as soon as 100', async () => {
  const few = await measure(FEW);
  const many = await measure(MANY, few);
  console.log(
    Object.keys(few)
      .map((k) => `${k} ${many[k]} ms against ${few[k]} ms`)
      .join(', '),
  );
});
