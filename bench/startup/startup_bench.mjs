// Cold start and memory of the desktop program under a virtual display.
//
// Each run starts the program on fresh data directories (a new store) and
// reports, in ms from the program's exec: the store file created, the
// page's first contentful paint, and the first frame with app_info's answer
// on screen (the page's "quorvane:started" mark). After start-up it sums the
// proportional set size (PSS) and RSS of the program and its web and network
// processes. The program is the automation build, started by WebKitWebDriver
// (the shipped one has no way to report its page's timing); both start the
// same way.
//
//   node bench/startup/startup_bench.mjs [runs]     (BUILD_DIR as for the e2e tests)

import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { launch, startDisplay } from '../../apps/desktop/e2e/harness.mjs';
import { waitFor } from '../../apps/desktop/e2e/webdriver.mjs';

const runs = Number(process.argv[2] ?? 5);
const TICK_MS = 10; // USER_HZ on Linux

// The epoch time at boot, from the uptime the kernel counts processes in.
function bootEpochMs() {
  const uptime = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  return Date.now() - uptime * 1000;
}

function stat(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return text.slice(text.lastIndexOf(')') + 2).split(' ');
}

const startEpochMs = (pid, boot) => boot + Number(stat(pid)[19]) * TICK_MS;

function descendants(pid) {
  const all = [];
  const walk = (p) => {
    all.push(p);
    for (const entry of readdirSync('/proc')) {
      if (!/^\d+$/.test(entry)) continue;
      try {
        if (Number(stat(entry)[1]) === p) walk(Number(entry));
      } catch {
        // Gone meanwhile.
      }
    }
  };
  walk(pid);
  return all;
}

function memory(pid) {
  const out = {};
  for (const p of descendants(pid)) {
    const name = readFileSync(`/proc/${p}/comm`, 'utf8').trim();
    const rollup = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
    const kb = (key) => Number(new RegExp(`^${key}:\\s+(\\d+)`, 'm').exec(rollup)?.[1] ?? 0);
    out[name] = { pss: kb('Pss') / 1024, rss: kb('Rss') / 1024 };
  }
  return out;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const screen = await startDisplay();
const display = screen.display;

const rows = [];
try {
  for (let i = 0; i < runs; ++i) {
    const app = await launch(display, `bench-${i}`);
    try {
      const pid = app.pid;
      const exec = startEpochMs(pid, bootEpochMs());
      const page = await waitFor('the started mark', () =>
        app.session.execute(`
          const started = performance.getEntriesByName('quorvane:started')[0];
          const paint = performance.getEntriesByName('first-contentful-paint')[0];
          return started ? { origin: performance.timeOrigin, started: started.startTime, paint: paint?.startTime ?? null } : null;`),
      );
      const db = statSync(join(app.dirs.app, 'quorvane.db'));
      await new Promise((r) => setTimeout(r, 1000));
      const mem = memory(pid);
      const total = (key) => Object.values(mem).reduce((sum, m) => sum + m[key], 0);
      rows.push({
        store: (db.birthtimeMs || db.mtimeMs) - exec,
        paint: page.paint === null ? NaN : page.origin + page.paint - exec,
        started: page.origin + page.started - exec,
        pss: total('pss'),
        rss: total('rss'),
        processes: Object.fromEntries(Object.entries(mem).map(([k, v]) => [k, Math.round(v.rss)])),
      });
      const r = rows.at(-1);
      console.log(
        `run ${i + 1}: store ${r.store.toFixed(0)} ms, first paint ${r.paint.toFixed(0)} ms, started ${r.started.toFixed(0)} ms, ` +
          `PSS ${r.pss.toFixed(0)} MB, RSS ${r.rss.toFixed(0)} MB ${JSON.stringify(r.processes)}`,
      );
    } finally {
      await app.close();
    }
  }
} finally {
  screen.stop();
}
const m = (key) => median(rows.map((r) => r[key])).toFixed(0);
console.log(`median of ${runs}: store ${m('store')} ms, first paint ${m('paint')} ms, started ${m('started')} ms, PSS ${m('pss')} MB, RSS ${m('rss')} MB`);
