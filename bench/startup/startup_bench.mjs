// Cold start and memory of the desktop program under a virtual display,
// beside the engine's floor.
//
// Each run starts three programs one after another, on fresh data
// directories each:
//   floor     a bare window of the same engine with hardware acceleration
//             off, as the program sets it, showing an empty page
//             (startup-bare-window, built beside this script);
//   empty     the program on a new store: its welcome view;
//   project   the program with one project of 1,000 requests (50 folders of
//             20) in its store, selected: the project's tree. The store and
//             the view's data are copies of one made before the runs by the
//             program itself, as a user's are after the first start.
// For each it reports, in ms from the program's exec, the mark the page sets
// in the first task after the first frame that shows its view
// ("bare:shown", "quorvane:welcome-shown", "quorvane:tree-shown"), and for
// the program also the page's first contentful paint and the first frame
// with app_info's answer on screen ("quorvane:started"). A second after
// that mark it measures the memory of the program and its engine's
// processes: the footprint, every resident page counted once however many of
// the processes map it (the union of the pages in /proc/<pid>/pagemap; this
// needs root), besides their summed PSS and each one's RSS. Goals: the tree
// ≤ 600 ms and the welcome view ≤ 450 ms after exec; the footprint with the
// project open ≤ 1.1 × the floor's.
//
// The programs are started by WebKitWebDriver, the program as its automation
// build (the shipped one has no way to report its page's timing); all start
// the same way.
//
//   node bench/startup/startup_bench.mjs [runs]
//   (BUILD_DIR as for the e2e tests; QUORVANE_STARTUP_BARE_WINDOW the floor's program)

import { cpSync, readFileSync, rmSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { loadavg } from 'node:os';
import { freshDirs, launch, startDisplay } from '../../apps/desktop/e2e/harness.mjs';
import { folderItem, reload, requestItem, seedProject, treeItem } from '../../apps/desktop/e2e/steps.mjs';
import { waitFor } from '../../apps/desktop/e2e/webdriver.mjs';
import { memory, stat } from '../support/process_memory.mjs';

const runs = Number(process.argv[2] ?? 5);
const build = process.env.BUILD_DIR ?? join(import.meta.dirname, '../../build');
const BARE = process.env.QUORVANE_STARTUP_BARE_WINDOW ?? join(build, 'bench/startup/startup-bare-window');
const TICK_MS = 10; // USER_HZ on Linux
const SETTLE_MS = 1000;
const GOALS = { tree: 600, welcome: 450, footprint: 1.1 };

// The epoch time at boot, from the uptime the kernel counts processes in.
function bootEpochMs() {
  const uptime = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  return Date.now() - uptime * 1000;
}

// When a process started, as an epoch time.
const startEpochMs = (pid, boot) => boot + Number(stat(pid)[19]) * TICK_MS;

// Time-ordered ids, as the program makes them, counted up from one moment.
const id = (n) => `018f${n.toString(16).padStart(4, '0')}-0000-7000-8000-${n.toString(16).padStart(12, '0')}`;
const header = (key, value) => ({ key, value, enabled: true, description: '' });

// 50 folders of 20 requests, each with its URL and two headers, every
// fourth a POST with a JSON body.
function largeProject() {
  let n = 0;
  const folders = [];
  for (let f = 0; f < 50; ++f) {
    const items = [];
    for (let r = 0; r < 20; ++r) {
      const post = r % 4 === 1;
      items.push({
        ...requestItem(id(++n), `${post ? 'Create' : 'Get'} item ${f}.${r}`, post ? 'POST' : 'GET'),
        url: `{{baseUrl}}/areas/${f}/items${post ? '' : `/${r}`}?expand=owner`,
        headers: [header('Accept', 'application/json'), header('X-Request-Id', `{{requestId}}-${f}-${r}`)],
        body: post
          ? { mode: 'raw', language: 'json', content: JSON.stringify({ name: `Item ${f}.${r}`, tags: ['a', 'b'], count: r }, null, 2) }
          : { mode: 'none' },
      });
    }
    folders.push(folderItem(id(++n), `Area ${String(f + 1).padStart(2, '0')}`, items));
  }
  return folders;
}

// The program's data after a first start in which the project was made and
// then shown (the page keeps the selection); the program has ended and its
// engine's processes with it.
async function seededDirs(display) {
  const app = await launch(display, 'startup-seed');
  await app.status();
  await seedProject(app, 'Large', largeProject());
  await reload(app);
  await treeItem(app, 'Area 01');
  await app.quit();
  return app.dirs;
}

function copyDirs(seed, name) {
  const dirs = freshDirs(name);
  cpSync(seed.base, dirs.base, { recursive: true });
  for (const key of ['data', 'cache', 'config', 'app']) dirs[key] = join(dirs.base, relative(seed.base, seed[key]));
  return dirs;
}

const marks = `
  const entry = (name) => performance.getEntriesByName(name)[0]?.startTime ?? null;
  const shown = entry(arguments[0]);
  return shown === null ? null : { origin: performance.timeOrigin, shown, started: entry('quorvane:started'), paint: entry('first-contentful-paint') };`;

async function measure(display, kind, seed, i) {
  const options = kind === 'floor' ? { binary: BARE } : kind === 'project' ? { keepDirs: copyDirs(seed, `startup-${i}`) } : {};
  const app = await launch(display, `startup-${kind}-${i}`, options);
  try {
    const pid = app.pid;
    const exec = startEpochMs(pid, bootEpochMs());
    const mark = { floor: 'bare:shown', empty: 'quorvane:welcome-shown', project: 'quorvane:tree-shown' }[kind];
    const page = await waitFor(`the mark ${mark}`, () => app.session.execute(marks, mark), { everyMs: 20 });
    const at = (t) => (t === null ? NaN : page.origin + t - exec);
    const row = { shown: at(page.shown), started: at(page.started), paint: at(page.paint), store: NaN };
    if (kind === 'empty') {
      const db = statSync(join(app.dirs.app, 'quorvane.db'));
      row.store = (db.birthtimeMs || db.mtimeMs) - exec;
    }
    await new Promise((r) => setTimeout(r, SETTLE_MS));
    const measured = memory(pid);
    // The welcome view can come before app_info's answer: its mark is read
    // again once the memory is measured.
    if (Number.isNaN(row.started)) row.started = at((await app.session.execute(marks, mark)).started);
    return { ...row, ...measured };
  } finally {
    await app.close();
  }
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const load = () => loadavg().map((l) => l.toFixed(2)).join(' ');
const ms = (v) => (Number.isNaN(v) ? '-' : `${v.toFixed(0)} ms`);
const line = (kind, r) =>
  `${kind.padEnd(8)} shown ${ms(r.shown).padStart(7)}` +
  (kind === 'floor' ? '' : `, first paint ${ms(r.paint)}, started ${ms(r.started)}`) +
  (kind === 'empty' ? `, store ${ms(r.store)}` : '') +
  `; footprint ${r.footprint.toFixed(0)} MB, PSS ${r.pss.toFixed(0)} MB, RSS ${JSON.stringify(r.processes)}`;

const KINDS = ['floor', 'empty', 'project'];
const screen = await startDisplay();
const rows = { floor: [], empty: [], project: [] };
const loads = [load()];
try {
  const seed = await seededDirs(screen.display);
  try {
    for (let i = 0; i < runs; ++i) {
      for (const kind of KINDS) {
        const r = await measure(screen.display, kind, seed, i);
        rows[kind].push(r);
        console.log(`run ${i + 1}: ${line(kind, r)}`);
      }
      loads.push(load());
    }
  } finally {
    rmSync(seed.base, { recursive: true, force: true });
  }
} finally {
  screen.stop();
}

const m = (kind, key) => median(rows[kind].map((r) => r[key]));
console.log(`load average (1, 5, 15 min) at the start and after each run: ${loads.join('; ')}`);
console.log(`median of ${runs}:`);
for (const kind of KINDS) {
  const processes = Object.fromEntries(Object.keys(rows[kind][0].processes).map((name) => [name, median(rows[kind].map((r) => r.processes[name] ?? 0))]));
  console.log(`  ${line(kind, { ...Object.fromEntries(['shown', 'paint', 'started', 'store', 'footprint', 'pss'].map((k) => [k, m(kind, k)])), processes })}`);
}
const verdict = (ok) => (ok ? 'meets' : 'misses');
const floorShown = m('floor', 'shown');
const floorFootprint = m('floor', 'footprint');
console.log(
  `tree of 1,000 requests shown after ${ms(m('project', 'shown'))} (floor's empty page ${ms(floorShown)}): ${verdict(m('project', 'shown') <= GOALS.tree)} ≤ ${GOALS.tree} ms`,
);
console.log(
  `welcome view on a new store shown after ${ms(m('empty', 'shown'))} (floor's empty page ${ms(floorShown)}): ${verdict(m('empty', 'shown') <= GOALS.welcome)} ≤ ${GOALS.welcome} ms`,
);
for (const kind of ['project', 'empty']) {
  const ratio = m(kind, 'footprint') / floorFootprint;
  console.log(
    `footprint ${kind === 'project' ? 'with the project open' : 'on a new store'} ${m(kind, 'footprint').toFixed(0)} MB, floor ${floorFootprint.toFixed(0)} MB: ${ratio.toFixed(2)}×` +
      (kind === 'project' ? `, ${verdict(ratio <= GOALS.footprint)} ≤ ${GOALS.footprint}×` : ''),
  );
}
