// JSON responses opened in the response viewer, in the real program: an
// ordinary large one and a deeply nested one.
//
// The loopback test server answers GET /big-json?mb=N with a JSON array of
// N MiB (10 by default) of small objects, and GET /deep-json?depth=D with
// D arrays nested in one another (1,000,000 by default) around a string,
// 2 MiB in all; another body for each run (a new seed: a viewer that kept
// the last body could skip its work). Each run presses Send and reports, in
// ms from the press: the answer reaching the page (the core's exchange and
// the channel; the page's "quorvane:run-received" mark), and the first
// frame with the body on screen in the JSON view, pretty-printed and
// highlighted ("quorvane:body-shown"); the difference is the viewer's own
// share. Beside them the resident memory of the web process once the body
// is shown, and its peak at the end. The program is the automation build,
// driven by WebKitWebDriver. Goal: the deep body on screen within 1 s of
// Send.
//
//   node bench/response_viewer/response_viewer_bench.mjs [runs] [mb] [depth]
//     (BUILD_DIR and QUORVANE_AUTOMATION as for the e2e tests; BENCH_TIMEOUT_MS
//     for how long one body may take, 120 s by default)

import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { launch, startDisplay, startTestServer, webProcesses } from '../../apps/desktop/e2e/harness.mjs';
import { reload, requestItem, seedProject, treeRow } from '../../apps/desktop/e2e/steps.mjs';
import { waitFor } from '../../apps/desktop/e2e/webdriver.mjs';

const runs = Number(process.argv[2] ?? 5);
const mb = Number(process.argv[3] ?? 10);
const depth = Number(process.argv[4] ?? 1_000_000);
const DEEP_GOAL_MS = 1000;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

// The program's web process (the page's: no preview is drawn here).
const webProcess = (root) => webProcesses(root)[0];

// VmRSS and VmHWM in MiB.
function memoryOf(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const kib = (key) => Number(new RegExp(`^${key}:\\s+(\\d+) kB`, 'm').exec(status)?.[1] ?? NaN);
  return { rss: kib('VmRSS') / 1024, hwm: kib('VmHWM') / 1024 };
}

const server = await startTestServer();
const { url } = server;
const screen = await startDisplay();
const app = await launch(screen.display, 'response-viewer-bench');
try {
  const invoke = (command, args) => app.session.executeAsync('return await window.__QUORVANE__.invoke(args[0], args[1]);', command, args);
  await app.status();
  // The deep body first: the web process's memory then is its own.
  const cases = [
    {
      name: 'deep',
      title: `a 2 MiB JSON body nested ${depth} deep`,
      request: { ...requestItem('0190a000-0000-7000-8000-00000000be02', 'Deep JSON'), url: `${url}/deep-json?depth=${depth}&kib=2048&seed={{seed}}` },
      row: 'GET Deep JSON',
      lines: 2 * depth + 1,
    },
    {
      name: 'ordinary',
      title: `a ${mb} MiB JSON array of objects`,
      request: { ...requestItem('0190a000-0000-7000-8000-00000000be01', 'Big JSON'), url: `${url}/big-json?mb=${mb}&seed={{seed}}` },
      row: 'GET Big JSON',
    },
  ];
  await seedProject(app, 'Bench', cases.map((c) => c.request));
  // Each run's answer differs: a global the request's URL reads.
  const setSeed = (seed) => invoke('save_globals', { variables: [{ key: 'seed', value: String(seed), enabled: true, secret: false }] });
  await reload(app);
  const web = webProcess(app.pid);
  const before = web ? memoryOf(web).rss : NaN;

  let seed = 0;
  const summary = [];
  for (const c of cases) {
    await (await treeRow(app, c.row)).click();
    await app.session.waitForElement('.send-button');
    const results = [];
    for (let i = 0; i < runs; ++i) {
      await setSeed(++seed);
      await app.session.execute(`
        performance.clearMarks();
        performance.mark('bench:send');
        document.querySelector('.send-button').click();
        return null;`);
      const marks = await waitFor(
        'the body on screen',
        () =>
          app.session.execute(`
            const at = (name) => performance.getEntriesByName(name, 'mark')[0]?.startTime;
            const send = at('bench:send'), received = at('quorvane:run-received'), shown = at('quorvane:body-shown');
            if (received === undefined || shown === undefined) return null;
            const lines = Number(document.querySelector('.code-view')?.dataset.lines ?? 0);
            const view = document.querySelector('.response-body-views input:checked')?.value;
            const notice = document.querySelector('.response-notice')?.textContent ?? null;
            return { received: received - send, shown: shown - send, lines, view, notice };`),
        { timeoutMs: Number(process.env.BENCH_TIMEOUT_MS ?? 120000) },
      );
      if (marks.view !== 'json') throw new Error(`the body opened in the ${marks.view} view`);
      if (marks.notice !== null) throw new Error(`the body was not formatted: ${marks.notice}`);
      if (c.lines !== undefined && marks.lines !== c.lines) throw new Error(`${marks.lines} lines shown, not ${c.lines}`);
      const memory = web ? memoryOf(web) : { rss: NaN };
      results.push({ ...marks, viewer: marks.shown - marks.received, rss: memory.rss });
      console.log(
        `${c.name} run ${i + 1}: answer in the page ${marks.received.toFixed(0)} ms, body shown ${marks.shown.toFixed(0)} ms ` +
          `(viewer ${(marks.shown - marks.received).toFixed(0)} ms), ${marks.lines} lines, web process ${memory.rss.toFixed(0)} MiB`,
      );
    }
    const pick = (key) => results.map((r) => r[key]);
    summary.push({ c, shown: median(pick('shown')), viewer: median(pick('viewer')), received: median(pick('received')), rss: median(pick('rss')) });
  }
  console.log(`median of ${runs}, load average ${loadavg().map((l) => l.toFixed(1)).join(' ')}:`);
  for (const s of summary) {
    console.log(
      `  ${s.c.name}: body shown ${s.shown.toFixed(0)} ms after Send, of which the viewer ${s.viewer.toFixed(0)} ms ` +
        `(answer in the page ${s.received.toFixed(0)} ms), web process ${s.rss.toFixed(0)} MiB, for ${s.c.title}`,
    );
  }
  if (web) console.log(`  web process before the first body ${before.toFixed(0)} MiB, peak ${memoryOf(web).hwm.toFixed(0)} MiB`);
  const deep = summary.find((s) => s.c.name === 'deep');
  console.log(`  goal: the deep body shown within ${DEEP_GOAL_MS} ms of Send: ${deep.shown <= DEEP_GOAL_MS ? 'met' : 'missed'}`);
} finally {
  await app.close().catch(() => {});
  screen.stop();
  server.stop();
}
