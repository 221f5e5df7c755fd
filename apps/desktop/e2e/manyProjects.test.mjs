// A store of 100,000 projects, the selected one with 100,000 environments,
// beside one of 100 of each: the window starts within 3× (plus 2 s) the
// time the small store takes, and the environment selector and the
// project switcher open (by a real click) and pick an entry (by real
// keys) within 3× (plus 100 ms) of the same with 100. The switcher of
// 100,000 passes the view checks in both palettes, open.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { checkView } from './checks.mjs';
import { freshDirs, run, useDisplay } from './harness.mjs';
import { LIST_OPEN, openList, pickLastEntries, startOn, storeWithProjects, SWITCHER } from './projectListSteps.mjs';
import { waitFor } from './webdriver.mjs';

const display = useDisplay();

const FEW = 100;
const MANY = 100000;

// The many's figure against the few's: the start within 3× plus 2 s, the
// rest within 3× plus 100 ms.
function assertWithin(key, many, few) {
  const margin = key === 'start' ? 2000 : 100;
  assert.ok(many <= 3 * few + margin, `${key} at ${MANY} within 3× (+${margin} ms) of ${FEW}: ${many} ms against ${few} ms`);
}

// One start on a store of `count` projects and environments, and the
// picks of the last entries; with the figures of the few, each is held
// against its own as soon as it is measured.
async function measure(count, few = null) {
  const name = `many-projects-${count}`;
  const dirs = freshDirs(name);
  await storeWithProjects(dirs, { projects: count, environments: count });
  const { app, start } = await startOn(display(), name, dirs, count);
  let failed = true;
  try {
    if (few) assertWithin('start', start, few.start);
    const { figures } = await pickLastEntries(app, count, (key, ms) => few && assertWithin(key, ms, few[key]));
    if (few) {
      await openList(app, SWITCHER);
      await checkView(app, `project-switcher-${count}`);
      await run('xdotool', ['key', 'Escape'], { env: { ...process.env, DISPLAY: app.display } });
      await waitFor('the list closed', async () => !(await app.session.execute(LIST_OPEN)));
    }
    failed = false;
    return { start, ...figures };
  } finally {
    if (failed) await app.saveScreenshot(`failed-${name}.png`).catch(() => {});
    await app.close();
  }
}

test('100,000 projects and environments start the window, and open and pick in the selector and the switcher, about as soon as 100', async () => {
  const few = await measure(FEW);
  const many = await measure(MANY, few);
  console.log(
    Object.keys(few)
      .map((k) => `${k} ${many[k]} ms against ${few[k]} ms`)
      .join(', '),
  );
});
