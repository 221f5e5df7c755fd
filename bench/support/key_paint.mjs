// Key to painted frame in the real program, as the benchmarks that type
// into it measure it. Keys are real key presses through the X server
// (xdotool), as a user's arrive: through GTK and the web view's process
// into the page. A key is painted at the first frame after it that shows it
// (a frame callback, then a task after that frame's rendering). Two
// figures per field:
//   - per key: single keys, each typed once the one before is painted, from
//     the moment the page gets the key (it is idle then) to the paint; the
//     median and the 90th percentile;
//   - burst: keys typed `gapMs` apart, from the last key to the frame that
//     shows all of them. A page still busy with earlier keys takes the last
//     one up late, so its time is the first key's arrival (the page is idle
//     then) plus the distance between the two keys' own event times, which
//     the X server stamps. (The event times themselves are on another clock
//     than the page's.)
// Beside the burst: the CPU time the program's processes spent on it, per
// key, and the part of it on the web engine's main thread, which handles
// the page's every key and frame in turn: at 10 ms a key, a thread busy
// for more than that a key falls behind whatever else happens.

import { readdirSync, readFileSync } from 'node:fs';
import { run } from '../../apps/desktop/e2e/harness.mjs';
import { PAINT_TIMER, burstLag, keysPainted, paintTimes } from '../../apps/desktop/e2e/typingSteps.mjs';

const TICK_MS = 10; // the kernel's clock tick (USER_HZ 100)

// The fields of a /proc stat line after the command's name.
const statFields = (path) => {
  const text = readFileSync(path, 'utf8');
  return text.slice(text.lastIndexOf(')') + 2).split(' ');
};
const cpuMs = (fields) => (Number(fields[11]) + Number(fields[12])) * TICK_MS;

// The CPU time so far of `pid` and its descendants, and of the web
// engine's main thread among them (the main thread of each process named
// WebKitWebProcess, which the kernel cuts to 15 characters).
function programCpu(pid) {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      parents.set(Number(entry), Number(statFields(`/proc/${entry}/stat`)[1]));
    } catch {
      // Gone meanwhile.
    }
  }
  const ours = new Set([pid]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const [child, parent] of parents)
      if (ours.has(parent) && !ours.has(child)) {
        ours.add(child);
        grew = true;
      }
  }
  let all = 0;
  let engine = 0;
  for (const p of ours) {
    try {
      all += cpuMs(statFields(`/proc/${p}/stat`));
      if (readFileSync(`/proc/${p}/comm`, 'utf8').trim() === 'WebKitWebProces') engine += cpuMs(statFields(`/proc/${p}/task/${p}/stat`));
    } catch {
      // Gone meanwhile.
    }
  }
  return { all, engine };
}

export const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * q))];
};

// Times `singles` single keys, then a burst of `burst` keys, typed at the
// focused field's end (`kind`: 'url' for a text field, 'lineEnd' for the
// end of the line of a code editor of one line, 'editor' for the
// first line of a code editor, 'editable' for the bare editable block).
// Given the `burstKeys` of a `text` (JSON, say, whose quotes and braces a code
// editor closes ahead of the keys), the burst types those, and keys are
// timed by the text shown at the line's end.
export async function measureKeys(app, kind, env, { singles, burst, gapMs, burstKeys, text }) {
  await app.session.executeAsync(PAINT_TIMER, kind, ...(text === undefined ? [] : ['a'.repeat(singles) + text]));
  for (let i = 1; i <= singles; ++i) {
    await run('xdotool', ['key', 'a'], { env });
    await keysPainted(app, i);
  }
  const count = burstKeys?.length ?? burst;
  const before = programCpu(app.pid);
  const { lag, span } = await burstLag(app, env, { count: burst, gap: gapMs, first: singles, ...(burstKeys === undefined ? {} : { keys: burstKeys }) });
  const after = programCpu(app.pid);
  const { keys, painted } = await paintTimes(app);
  const perKey = keys.slice(0, singles).map((k, i) => painted[i] - k);
  return {
    median: quantile(perKey, 0.5),
    p90: quantile(perKey, 0.9),
    burst: lag,
    burstSpan: span,
    keys: count,
    cpu: (after.all - before.all) / count,
    engineCpu: (after.engine - before.engine) / count,
  };
}
