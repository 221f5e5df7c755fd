// The suites view of the real program with long lists from the stand-in
// vendor server: for 100, 10,000 and 100,000 entries, a project of that
// many suites whose second suite has that many runs, the newest of them
// that many results, and a schedule preview of that many times.
//
// For each list and count, from the page's own clock: the ms from its
// answer reaching the page to the first frame showing it (and from the
// press that asked for it: the command's time included), the longest round
// trip into the page from the press until it is shown, and the real click
// (through the X server) on one of its rows to the frame that shows it
// pressed, while the list is shown; and the command alone (list_suites,
// list_suite_runs, get_suite_run from the page, its answer parsed). Then
// the page's memory with the suites, runs and results of that count shown:
// the RSS of the engine's web processes, and the footprint of all the
// program's processes (every resident page once; needs root). Goals: each
// list of 100,000 shown within 3× (+100 ms) of 100, clicks within 100 ms,
// memory growing linearly with the count. Then the response viewer's
// Headers and Request sections at the same counts (response_sections.mjs).
//
// Then, in project_lists.mjs, the start, the project switcher and the
// environment selector with as many projects and environments, and the
// engine's own select alone with as many options.
//
//   node bench/suite_lists/suite_lists_bench.mjs [rounds] [counts...]
//     (BUILD_DIR as for the e2e tests; QUORVANE_STARTUP_BARE_WINDOW the
//     bare window of the engine; 3 rounds by default, each showing
//     every count once, in the order given; the medians are printed, and
//     the memory of the first round, where no list shown before has left
//     garbage of a larger count behind)

import { loadavg } from 'node:os';
import { startDisplay } from '../../apps/desktop/e2e/harness.mjs';
import { launchWithServer, signIn, startVendorServer } from '../../apps/desktop/e2e/server.mjs';
import { pageMemory, pointerAway, seedLongLists, showLists, showPreview } from '../../apps/desktop/e2e/suiteSteps.mjs';
import { memory } from '../support/process_memory.mjs';
import { benchResponseSections } from './response_sections.mjs';
import { projectLists } from './project_lists.mjs';

const rounds = Number(process.argv[2] ?? 3);
const COUNTS = process.argv.length > 3 ? process.argv.slice(3).map(Number) : [100, 10000, 100000];
const SETTLE_MS = 3000;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const fixed = (v) => (v === null || v === undefined ? '-' : v.toFixed(0));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const projectId = (n) => `0190b000-0000-7000-8000-00000000000${n}`;
const name = (count) => `Lists ${count}`;

// The command alone, from the page: sent, answered and parsed; the
// entries of its answer.
const COMMAND = `
  const started = performance.now();
  const answer = await window.__QUORVANE__.invoke(args[0], args[1]);
  return [performance.now() - started, (Array.isArray(answer) ? answer : answer.runs ?? answer.results).length];`;

console.log(`machine: load average ${loadavg().map((l) => l.toFixed(2)).join(' ')} before`);
const screen = await startDisplay();
const vendor = await startVendorServer();
const keyrings = [];
let app;
try {
  const team = await vendor.control('POST', 'workspaces', { name: 'Team', members: [{ email: 'ada@example.test', role: 'owner' }] });
  for (const [n, count] of COUNTS.entries()) await seedLongLists(vendor, team.id, { id: projectId(n), name: name(count), count });
  await vendor.control('PUT', 'lists', { runsPerPage: Math.max(...COUNTS) });
  app = await launchWithServer(screen.display, vendor, 'bench-suite-lists', keyrings);
  await signIn(app, vendor, 'ada@example.test', 'Ada');

  const figures = Object.fromEntries(COUNTS.map((c) => [c, []]));
  for (let round = 0; round < rounds; ++round) {
    for (const count of COUNTS) {
      const shown = await showLists(app, name(count));
      await sleep(SETTLE_MS);
      const rss = pageMemory(app);
      const footprint = memory(app.pid).footprint;
      const preview = await showPreview(app, vendor, count);
      await app.session.clickText('.suite-editor-actions button', 'Close');
      await pointerAway(app);
      figures[count].push({ shown, preview, rss, footprint });
      console.log(
        `round ${round + 1}, ${count}: suites ${fixed(shown.suites.shown)} ms, runs ${fixed(shown.runs.shown)} ms, results ${fixed(shown.results.shown)} ms, ` +
          `preview ${fixed(preview.shown)} ms from their answers; page ${fixed(rss)} MiB, footprint ${fixed(footprint)} MiB`,
      );
    }
  }
  // The same answers as the view asks for, by the command alone.
  const commands = {};
  for (const count of COUNTS) {
    const project = projectId(COUNTS.indexOf(count));
    const [suite, run] = await app.session.executeAsync(
      `const suites = await window.__QUORVANE__.invoke('list_suites', { projectId: args[0] });
       const runs = await window.__QUORVANE__.invoke('list_suite_runs', { suiteId: suites[1].id, before: null });
       return [suites[1].id, runs.runs[0].id];`,
      project,
    );
    const times = { suites: [], runs: [], results: [] };
    for (let round = 0; round < rounds; ++round) {
      times.suites.push(await app.session.executeAsync(COMMAND, 'list_suites', { projectId: project }));
      times.runs.push(await app.session.executeAsync(COMMAND, 'list_suite_runs', { suiteId: suite, before: null }));
      times.results.push(await app.session.executeAsync(COMMAND, 'get_suite_run', { runId: run }));
    }
    commands[count] = Object.fromEntries(Object.entries(times).map(([k, v]) => [k, [median(v.map((t) => t[0])), v[0][1]]]));
  }

  console.log(`medians of ${rounds}, load average ${loadavg().map((l) => l.toFixed(2)).join(' ')}:`);
  const lists = [
    ['suites', (f) => f.shown.suites, 'suites', null],
    ['runs', (f) => f.shown.runs, 'runs', 'a suite'],
    ['results', (f) => f.shown.results, 'results', 'a run'],
    ['next times', (f) => f.preview, null, null],
  ];
  for (const [list, timing, command, clicked] of lists) {
    for (const count of COUNTS) {
      const t = figures[count].map(timing);
      const click = clicked && median(t.map((x) => x.acted));
      const cmd = command && commands[count][command];
      console.log(
        `  ${list}, ${count}: shown ${fixed(median(t.map((x) => x.shown)))} ms after the answer, ${fixed(median(t.map((x) => x.fromAction)))} ms after the press` +
          `, longest round trip ${fixed(median(t.map((x) => x.longestTrip)))} ms` +
          (click !== null ? `, click on ${clicked} pressed after ${fixed(click)} ms` : '') +
          (cmd ? `; the command alone ${fixed(cmd[0])} ms (${cmd[1]} entries)` : ''),
      );
    }
  }
  const clickResults = COUNTS.map((c) => `${c}: ${fixed(median(figures[c].map((f) => f.shown.result.acted)))} ms`).join(', ');
  console.log(`  click on a result, pressed after: ${clickResults}`);
  for (const count of COUNTS) {
    const [first] = figures[count];
    const most = Math.max(...figures[count].map((f) => f.rss));
    console.log(`  memory with ${count} suites, runs and results shown: page ${fixed(first.rss)} MiB, footprint ${fixed(first.footprint)} MiB (the page at most ${fixed(most)} MiB in later rounds)`);
  }
  const few = figures[COUNTS[0]];
  const many = figures[COUNTS.at(-1)];
  const ratio = (pick) => median(many.map(pick)) <= 3 * median(few.map(pick)) + 100;
  const met = ratio((f) => f.shown.suites.shown) && ratio((f) => f.shown.runs.shown) && ratio((f) => f.shown.results.shown) && ratio((f) => f.preview.shown);
  console.log(`  goal: ${COUNTS.at(-1)} shown within 3× (+100 ms) of ${COUNTS[0]} for every list: ${met ? 'met' : 'missed'}`);
  await app.close();
  app = null;

  await benchResponseSections(screen.display, COUNTS, rounds);

  // The project switcher and the environment selector (project_lists.mjs).
  await projectLists(screen.display, COUNTS, rounds);
} finally {
  await app?.close().catch(() => {});
  vendor.stop();
  for (const k of keyrings) k.stop();
  screen.stop();
}
