// The suite lists benchmark's section of the project switcher and the
// environment selector: for each count, the program started on a store of
// that many projects, the selected one with that many environments, and
// from the start's clock:
//   start     from the launch to the window showing the store (the status
//             bar, the first project chosen, its environments in the
//             selector);
//   opened    a real click on the selector, then on the switcher, to its
//             list open, with the longest round trip into the page
//             meanwhile;
//   picked    real keys (End, Up, Return) to the page showing the last
//             entry picked.
// Then the engine's own select alone, on a bare page of the same engine,
// with as many options: the click to its list open and the keys to the
// pick (once a count; its list at 100,000 holds the window for most of a
// minute). Goals: at the largest count the start within 3× (+2 s) of the
// smallest, each open and pick within 3× (+100 ms) of it and under 2 s.

import { freshDirs, launch } from '../../apps/desktop/e2e/harness.mjs';
import { openList, pickFromKeys, pickLastEntries, startOn, storeWithProjects } from '../../apps/desktop/e2e/projectListSteps.mjs';

const BARE = process.env.QUORVANE_STARTUP_BARE_WINDOW;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// A select of `count` options on the bare page, the middle one chosen.
const BARE_SELECT = `
  const count = arguments[0];
  const select = document.createElement('select');
  select.id = 'bare-select';
  for (let i = 0; i < count; ++i) select.append(new Option('Project ' + String(i).padStart(6, '0'), 'p' + i));
  select.value = 'p' + Math.floor(count / 2);
  select.addEventListener('change', () => (window.__picked = select.value));
  document.body.append(select);
  return null;`;

async function bareSelect(display, count) {
  const app = await launch(display, `bench-bare-select-${count}`, { binary: BARE });
  try {
    await app.session.execute(BARE_SELECT, count);
    // Its list at 100,000 takes about a minute to open (its cost grows with
    // the square of the options: 0.7 s at 10,000, 2.1 s at 20,000).
    const { open, longestTrip } = await openList(app, '#bare-select', { timeoutMs: 600_000 });
    const pick = await pickFromKeys(app, ['End', 'Up'], 'return window.__picked === arguments[0];', `p${count - 2}`);
    return { open, longestTrip, pick };
  } finally {
    await app.close();
  }
}

// Runs the section and prints its lines.
export async function projectLists(display, counts, rounds) {
  const figures = Object.fromEntries(counts.map((c) => [c, []]));
  for (let round = 0; round < rounds; ++round) {
    for (const count of counts) {
      const name = `bench-project-lists-${count}`;
      const dirs = freshDirs(name);
      await storeWithProjects(dirs, { projects: count, environments: count });
      const { app, start } = await startOn(display, name, dirs, count);
      try {
        const picks = await pickLastEntries(app, count);
        figures[count].push({ start, ...picks.figures, selectorTrip: picks.trips.selector, switcherTrip: picks.trips.switcher });
        const f = figures[count].at(-1);
        console.log(
          `round ${round + 1}, ${count} projects and environments: start ${f.start} ms; selector opened ${f.selectorOpen} ms, picked ${f.selectorPick} ms; ` +
            `switcher opened ${f.switcherOpen} ms, picked ${f.switcherPick} ms`,
        );
      } finally {
        await app.close();
      }
    }
  }
  const bare = {};
  if (BARE) for (const count of counts) bare[count] = await bareSelect(display, count);

  console.log(`the project switcher and the environment selector, medians of ${rounds}:`);
  const m = (count, key) => median(figures[count].map((f) => f[key]));
  for (const count of counts) {
    console.log(
      `  ${count} projects, as many environments: start ${m(count, 'start')} ms; ` +
        `selector opened ${m(count, 'selectorOpen')} ms (longest round trip ${m(count, 'selectorTrip')} ms), picked ${m(count, 'selectorPick')} ms; ` +
        `switcher opened ${m(count, 'switcherOpen')} ms (longest round trip ${m(count, 'switcherTrip')} ms), picked ${m(count, 'switcherPick')} ms`,
    );
  }
  for (const count of Object.keys(bare)) {
    const b = bare[count];
    console.log(`  the engine's select alone on a bare page, ${count} options: opened ${b.open} ms (longest round trip ${b.longestTrip} ms), picked ${b.pick} ms`);
  }
  const [few, many] = [counts[0], counts.at(-1)];
  const quick = ['selectorOpen', 'selectorPick', 'switcherOpen', 'switcherPick'].every((k) => m(many, k) <= 3 * m(few, k) + 100 && m(many, k) < 2000);
  const met = m(many, 'start') <= 3 * m(few, 'start') + 2000 && quick;
  console.log(`  goal: at ${many} the start within 3× (+2 s) of ${few}, each open and pick within 3× (+100 ms) of it and under 2 s: ${met ? 'met' : 'missed'}`);
}
