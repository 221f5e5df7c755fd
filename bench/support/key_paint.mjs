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
import { waitFor } from '../../apps/desktop/e2e/webdriver.mjs';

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

// In the page: every key typed is timed to the first frame that shows the
// field holding `base` + (keys so far) characters. One listener per page
// serves each measurement in turn; a measurement that ends leaves nothing
// running behind it (a frame loop left waiting for a field no longer typed
// in would slow every later key).
const INSTRUMENT = `
  const [kind] = args;
  const read = kind === 'editor'
    ? () => (document.querySelector('.cm-content .cm-line')?.textContent ?? '').length
    : kind === 'editable'
      ? () => (document.querySelector('#floor-editable > div')?.textContent ?? '').length
      : () => (document.activeElement?.value ?? '').length;
  const bench = { base: read(), keys: [], stamps: [], painted: [], read };
  window.__bench = bench;
  if (!window.__benchListening) {
    window.__benchListening = true;
    // Each channel is closed once used: in this engine every message
    // channel left open makes every later message of the page, the
    // program's own among them (its scheduler's), cost more, so that
    // after a few hundred keys the instrument itself held up the page.
    const afterPaint = (done) => requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        channel.port1.close();
        done();
      };
      channel.port2.postMessage(0);
    });
    document.addEventListener('keydown', (event) => {
      const b = window.__bench;
      if (event.key.length !== 1 || !b) return;
      const index = b.keys.length;
      b.keys.push(performance.now());
      b.stamps.push(event.timeStamp);
      const want = b.base + index + 1;
      const look = () => afterPaint(() => {
        if (window.__bench !== b) return;
        if (b.read() >= want) b.painted[index] = performance.now();
        else look();
      });
      look();
    }, true);
  }
  return bench.base;`;

// Times `singles` single keys, then a burst of `burst` keys, typed at the
// focused field's end (`kind`: 'url' for a text field, 'editor' for the
// first line of a code editor, 'editable' for the bare editable block).
export async function measureKeys(app, kind, env, { singles, burst, gapMs }) {
  await app.session.executeAsync(INSTRUMENT, kind);
  const painted = (n) =>
    waitFor(`key ${n} painted`, () =>
      app.session.execute('const b = window.__bench; for (let i = 0; i < arguments[0]; ++i) if (b.painted[i] === undefined) return false; return true;', n),
    );
  for (let i = 1; i <= singles; ++i) {
    await run('xdotool', ['key', 'a'], { env });
    await painted(i);
  }
  const letters = Array.from({ length: burst }, (_, i) => 'abcdefghijklmnopqrstuvwxyz'[i % 26]).join('');
  // One xdotool call presses the keys one after another. Its `type`
  // command spaces them about 6 ms apart for a delay of 10; `key` spaces
  // them by the delay plus about 1 ms of its own, so it is given 1 ms less.
  // The span the X server stamped is printed beside the figure.
  const before = programCpu(app.pid);
  await run('xdotool', ['key', '--delay', String(gapMs - 1), ...letters], { env });
  await painted(singles + burst);
  const after = programCpu(app.pid);
  const { keys, stamps, painted: at } = await app.session.execute('const { keys, stamps, painted } = window.__bench; return { keys, stamps, painted };');
  const perKey = keys.slice(0, singles).map((k, i) => at[i] - k);
  const first = singles;
  const last = singles + burst - 1;
  const burstSpan = stamps[last] - stamps[first];
  const lastKey = keys[first] + burstSpan;
  return {
    median: quantile(perKey, 0.5),
    p90: quantile(perKey, 0.9),
    burst: at[last] - lastKey,
    burstSpan,
    cpu: (after.all - before.all) / burst,
    engineCpu: (after.engine - before.engine) / burst,
  };
}
