// The project tree of a large project in the real program: 10,000 requests
// in 500 folders, stored through the real core.
//
// Each run loads the page afresh (no cached documents) with a small project
// selected, then reports, in ms measured by the page itself:
//   select   from choosing the large project in the switcher to the first
//            frame painted with its tree: the document read through the core
//            and the command channel (also timed alone, as "get_project"),
//            the rows built and drawn;
//   keys     each keystroke of typing "user" into the filter and deleting it
//            again, from the key's event to the first frame painted after
//            the tree took the new filter; "script" is the page's own work
//            in it (the filtered rows built and drawn by React), the rest
//            the engine's frame. The same keystrokes in the small project
//            show what a keystroke costs with no tree to speak of.
// Goals on this machine: select ≤ 300 ms, each keystroke ≤ 30 ms.
//
//   node bench/tree/tree_bench.mjs [runs]     (BUILD_DIR as for the e2e tests)

import { launch, startDisplay } from '../../apps/desktop/e2e/harness.mjs';
import { folderItem, reload, requestItem, seedProject, treeItem } from '../../apps/desktop/e2e/steps.mjs';
import { waitFor } from '../../apps/desktop/e2e/webdriver.mjs';

const runs = Number(process.argv[2] ?? 5);
const FOLDERS = 500;
const PER_FOLDER = 20;
const GOALS = { select: 300, key: 30 };
const BACKSPACE = '\uE003';

// Time-ordered ids, as the program makes them, counted up from one moment.
const id = (n) => `018f${n.toString(16).padStart(4, '0')}-0000-7000-8000-${n.toString(16).padStart(12, '0')}`;
const VERBS = ['List', 'Get', 'Create', 'Update', 'Delete'];
const NOUNS = ['users', 'orders', 'invoices', 'products', 'sessions', 'tokens', 'carts', 'reviews'];
const METHODS = { List: 'GET', Get: 'GET', Create: 'POST', Update: 'PUT', Delete: 'DELETE' };

function largeProject() {
  let n = 0;
  const folders = [];
  for (let f = 0; f < FOLDERS; ++f) {
    const items = [];
    for (let r = 0; r < PER_FOLDER; ++r) {
      const verb = VERBS[(f + r) % VERBS.length];
      items.push(requestItem(id(++n), `${verb} ${NOUNS[(f * 7 + r) % NOUNS.length]} ${f}.${r}`, METHODS[verb]));
    }
    folders.push(folderItem(id(++n), `Area ${String(f + 1).padStart(3, '0')}`, items));
  }
  return folders;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// Runs in the page: calls `start` and resolves with the ms from `from()` to
// the first frame painted once `ready()` holds (checked every frame).
const FRAME_HELPERS = `
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => {
    // A message posted in a frame's callback is taken after that frame painted.
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(null);
  }));
  const until = async (ready) => {
    for (;;) {
      await new Promise((r) => requestAnimationFrame(r));
      if (ready()) return painted();
    }
  };`;

async function measureSelect(app, largeId) {
  return app.session.executeAsync(
    `${FRAME_HELPERS}
     const select = document.querySelector('select[aria-label="Project"]');
     const started = performance.now();
     select.value = args[0];
     select.dispatchEvent(new Event('change', { bubbles: true }));
     const done = await until(() => document.querySelector('[role=treeitem][aria-label="Area 001"]') !== null);
     return done - started;`,
    largeId,
  );
}

async function measureGetProject(app, largeId) {
  return app.session.executeAsync(
    `const started = performance.now();
     await window.__QUORVANE__.invoke('get_project', { id: args[0] });
     return performance.now() - started;`,
    largeId,
  );
}

// The filter's keystrokes, one WebDriver key each: the page notes when the
// key arrived, when React's work on the change ended, and when the frame
// after it was painted.
async function measureKeys(app, keys) {
  await app.session.execute(`
    ${FRAME_HELPERS}
    const field = document.querySelector('input[aria-label="Filter requests"]');
    window.__keyTimes = [];
    let down = 0;
    let input = 0;
    field.addEventListener('keydown', (e) => { down = e.timeStamp; }, true);
    window.addEventListener('input', () => { input = performance.now(); }, true);
    // React renders a typed key's change before the event reaches the
    // window again; the next frame shows the filtered tree.
    window.addEventListener('input', () => {
      const [from, script] = [down, performance.now() - input];
      painted().then((t) => window.__keyTimes.push({ total: t - from, script }));
    });
    return null;`);
  const field = await app.session.find('input[aria-label="Filter requests"]');
  await field.click();
  for (const [i, key] of keys.entries()) {
    await field.type(key);
    await waitFor(`keystroke ${i + 1}`, () => app.session.execute(`return window.__keyTimes.length >= ${i + 1};`), { everyMs: 5 });
  }
  const rows = await app.session.execute("return document.querySelectorAll('[role=treeitem]').length;");
  if (rows === 0) throw new Error('the tree is empty after the filter was cleared');
  return app.session.execute('return window.__keyTimes;');
}

const screen = await startDisplay();
const display = screen.display;

const keys = [...'user', ...BACKSPACE.repeat(4)];
const rows = [];
const app = await launch(display, 'bench-tree');
try {
  await app.status();
  const smallId = await seedProject(app, 'A small project', [requestItem(id(0), 'Health')]);
  const largeId = await seedProject(app, 'Large project', largeProject());
  const selectSmall = () => app.session.execute('localStorage.setItem("quorvane.activeProjectId", arguments[0]); return null;', smallId);
  for (let i = 0; i < runs; ++i) {
    await selectSmall();
    await reload(app);
    await treeItem(app, 'GET Health');
    const small = await measureKeys(app, keys);
    await reload(app);
    await treeItem(app, 'GET Health');
    const select = await measureSelect(app, largeId);
    const large = await measureKeys(app, keys);
    const getProject = await measureGetProject(app, largeId);
    rows.push({ select, getProject, large, small });
    const list = (times, key) => times.map((t) => t[key].toFixed(0)).join(' ');
    console.log(
      `run ${i + 1}: select ${select.toFixed(0)} ms (get_project alone ${getProject.toFixed(0)} ms); ` +
        `keys ${list(large, 'total')} ms, script ${list(large, 'script')} ms; small project keys ${list(small, 'total')} ms`,
    );
  }
} finally {
  await app.close();
  screen.stop();
}

const fixed = (v) => v.toFixed(1);
const keyStats = (pick) => {
  const all = rows.flatMap(pick);
  return `median ${fixed(median(all))} ms, max ${fixed(Math.max(...all))} ms`;
};
const perKey = keys.map((k, i) => `${k === BACKSPACE ? '⌫' : k} ${fixed(median(rows.map((r) => r.large[i].total)))}`).join(', ');
console.log(
  `median of ${runs}: select ${median(rows.map((r) => r.select)).toFixed(0)} ms (max ${Math.max(...rows.map((r) => r.select)).toFixed(0)}, goal ≤ ${GOALS.select}), ` +
    `of which get_project ${median(rows.map((r) => r.getProject)).toFixed(0)} ms`,
);
console.log(`filter keystrokes, 10,000 requests: ${keyStats((r) => r.large.map((t) => t.total))} (goal ≤ ${GOALS.key}); per key: ${perKey}`);
console.log(`  of which script: ${keyStats((r) => r.large.map((t) => t.script))}`);
console.log(`filter keystrokes, one request: ${keyStats((r) => r.small.map((t) => t.total))}`);
