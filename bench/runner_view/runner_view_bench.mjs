// A project run of 10,000 requests (100 requests, 100 iterations) against
// the loopback test server, in the runner view of the real program with its
// result lines streaming in, beside the same run through tools/core-host.
//
// Each run reports, from the page's own clock:
//   run      from the Run button's click to the first frame painted with
//            the summary (every event taken in, 10,000 results listed);
//   clicks   real mouse clicks (through the X server) on a request's check
//            box every 250 ms while the run goes on, each from the X server
//            taking it to the first frame painted after the page handled
//            it, beside the same clicks while no run goes on;
// and the core host's run: from sending run_project to its answer, with
// every event written out as a line. Goals: each click ≤ 100 ms, the run
// in the page ≤ 1.5 × the core host's.
//
//   node bench/runner_view/runner_view_bench.mjs [runs] [--scripts]
//     (BUILD_DIR as for the e2e tests; --scripts gives each request a test;
//     BENCH_CLICKS=1 lists each click of a run: when, and how long it waited)

import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { launch, startDisplay, startTestServer } from '../../apps/desktop/e2e/harness.mjs';
import { reload, requestItem, seedProject, waitForContextMenu } from '../../apps/desktop/e2e/steps.mjs';
import { waitFor } from '../../apps/desktop/e2e/webdriver.mjs';

const args = process.argv.slice(2);
const runs = Number(args.find((a) => /^\d+$/.test(a)) ?? 3);
const withScripts = args.includes('--scripts');
const REQUESTS = 100;
const ITERATIONS = 100;
const CLICK_EVERY_MS = 250;
const GOALS = { click: 100, ratio: 1.5 };

const build = process.env.BUILD_DIR ?? resolve(import.meta.dirname, '../../build');
const CORE_HOST = join(build, 'tools/core-host/core-host');

const id = (n) => `0190c000-0000-7000-8000-${n.toString(16).padStart(12, '0')}`;
const TEST = 'qor.test("status is 200", () => qor.expect(qor.response.code).to.equal(200));';

function projectItems(base) {
  return Array.from({ length: REQUESTS }, (_, i) => ({
    ...requestItem(id(i + 1), `Request ${i + 1}`),
    url: `${base}/json?n=${i + 1}`,
    scripts: { preRequest: '', test: withScripts ? TEST : '' },
  }));
}

const options = { requestIds: null, iterations: ITERATIONS, data: [], delayMs: 0 };

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const max = (values) => Math.max(...values);
const fixed = (v) => v.toFixed(0);

// The core host in a fresh data directory, answering one JSON line at a
// time; its runs alternate with the page's, so both see the same machine.
async function startCoreHost(items) {
  const dir = mkdtempSync(join(tmpdir(), 'quorvane-bench-runner-'));
  const host = spawn(CORE_HOST, [dir], { stdio: ['pipe', 'pipe', 'inherit'] });
  const waiting = new Map();
  let events = 0;
  createInterface({ input: host.stdout }).on('line', (line) => {
    if (line.startsWith('{"event"')) {
      ++events;
      return;
    }
    const answer = JSON.parse(line);
    waiting.get(answer.id)?.(answer);
    waiting.delete(answer.id);
  });
  let next = 0;
  const call = (cmd, callArgs) =>
    new Promise((resolveAnswer, reject) => {
      const n = ++next;
      waiting.set(n, (answer) => ('ok' in answer ? resolveAnswer(answer.ok) : reject(new Error(`${cmd}: ${JSON.stringify(answer.err)}`))));
      host.stdin.write(`${JSON.stringify({ id: n, cmd, args: callArgs })}\n`);
    });
  const project = await call('create_project', { name: 'Bench' });
  await call('save_project', { project: { ...project, items } });
  return {
    async run(i) {
      events = 0;
      const started = performance.now();
      const summary = await call('run_project', { runId: `host-run-${i}`, projectId: project.id, environmentId: null, options });
      return { ms: performance.now() - started, events, core: summary.durationMs };
    },
    async stop() {
      host.stdin.end();
      await new Promise((r) => host.on('exit', r));
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// Listeners the page keeps for the whole session: the Run button's click,
// the summary's first frame, and each click on a request's check box with
// the frame after it.
const PROBES = `
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(null);
  }));
  window.__bench = { runStart: null, runEnd: null, clicks: [] };
  document.addEventListener('click', (e) => {
    const target = e.target;
    if (!(target instanceof Element)) return;
    // The engine's event time stamps are not on the page's clock here:
    // times are taken when the page sees the event.
    if (target.closest('.runner > div > button.primary')) {
      window.__bench.runStart = performance.now();
      window.__bench.runEnd = null;
      const watch = () => {
        if (document.querySelector('[aria-label="Run summary"]')) painted().then((t) => { window.__bench.runEnd = t; });
        else requestAnimationFrame(watch);
      };
      requestAnimationFrame(watch);
    } else if (target.matches('.runner-request input')) {
      const handled = performance.now();
      painted().then((t) => window.__bench.clicks.push({ handled: performance.timeOrigin + handled, painted: performance.timeOrigin + t }));
    }
  }, true);
  return null;`;

// Real clicks through the X server from one process that stays, so that
// no process start lies between asking for a click and its sending: it
// reads "x y" lines, moves the pointer there, clicks, and answers with the
// time (ms since the epoch) at which the X server had taken the click.
const CLICKER = `
import ctypes, sys, time
x11 = ctypes.CDLL('libX11.so.6')
xtst = ctypes.CDLL('libXtst.so.6')
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
display = x11.XOpenDisplay(None)
for line in sys.stdin:
    x, y = map(int, line.split())
    xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
    xtst.XTestFakeButtonEvent(display, 1, 1, 0)
    xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    x11.XSync(display, 0)
    print(time.time() * 1000, flush=True)
`;

function startClicker(env) {
  const child = spawn('python3', ['-c', CLICKER], { env, stdio: ['pipe', 'pipe', 'inherit'] });
  const answers = [];
  createInterface({ input: child.stdout }).on('line', (line) => answers.shift()?.(Number(line)));
  return {
    click: (point) =>
      new Promise((resolveClick) => {
        answers.push(resolveClick);
        child.stdin.write(`${point.x} ${point.y}\n`);
      }),
    stop: () => child.stdin.end(),
  };
}

let clicker;
const click = async (point) => ({ sent: await clicker.click(point) });

// The answer to each click: from the X server taking it to the frame
// painted after the page handled it.
async function answers(app, sent) {
  await waitFor('the answers to the clicks', () => app.session.execute(`return window.__bench.clicks.length >= ${sent.length};`));
  const seen = await app.session.execute('return window.__bench.clicks;');
  return seen.map((c, k) => ({ answer: c.painted - offset - sent[k].sent, handled: c.handled - offset - sent[k].sent, at: c.handled - offset }));
}

// The page's clock (its time origin plus now) against this process's: the
// difference seen in the quickest of a few round trips.
let offset = 0;
async function calibrate(app) {
  let best = Infinity;
  for (let i = 0; i < 10; ++i) {
    const before = Date.now();
    const page = await app.session.execute('return performance.timeOrigin + performance.now();');
    const after = Date.now();
    if (after - before < best) {
      best = after - before;
      offset = page - (before + after) / 2;
    }
  }
  return { offset, roundTrip: best };
}

async function idleClicks(app, point, n) {
  await app.session.execute('window.__bench.clicks = []; return null;');
  const sent = [];
  for (let i = 0; i < n; ++i) {
    sent.push(await click(point));
    await new Promise((r) => setTimeout(r, 100));
  }
  return answers(app, sent);
}

async function pageRun(app, point, i) {
  await app.session.execute('window.__bench.clicks = []; return null;');
  await (await app.session.waitForText('.runner button', 'Run')).click();
  const sent = [];
  let lastClick = 0;
  let state;
  for (;;) {
    // Cheap to ask: the page's own probes say when the run ended.
    state = await app.session.execute('return { end: window.__bench.runEnd, start: window.__bench.runStart };');
    if (state.end !== null) break;
    if (state.start !== null && Date.now() - lastClick >= CLICK_EVERY_MS) {
      lastClick = Date.now();
      sent.push(await click(point));
    }
    await new Promise((r) => setTimeout(r, 20));
  }
  // An even count of clicks leaves every request ticked for the next run.
  if (sent.length % 2 === 1) sent.push(await click(point));
  const all = await answers(app, sent);
  const lines = await app.session.execute("return Number(document.querySelector('.run-results').dataset.count);");
  if (lines !== REQUESTS * ITERATIONS) throw new Error(`run ${i + 1} listed ${lines} lines`);
  const summary = await app.session.execute("return document.querySelector('[aria-label=\"Run summary\"]').textContent;");
  const endEpoch = (await app.session.execute('return performance.timeOrigin + window.__bench.runEnd;')) - offset;
  const clicks = all.filter((c) => c.at < endEpoch);
  if (process.env.BENCH_CLICKS) {
    const startEpoch = (await app.session.execute('return performance.timeOrigin + window.__bench.runStart;')) - offset;
    console.log(`clicks (ms into the run:answered after ms): ${clicks.map((c) => `${fixed(c.at - startEpoch)}:${fixed(c.answer)}`).join(' ')}`);
  }
  return { ms: state.end - state.start, summary, clicks };
}

const load = () => loadavg().map((v) => v.toFixed(2)).join(' ');
const clickText = (c) =>
  c.length === 0
    ? 'no clicks'
    : `${c.length} clicks: answered after median ${fixed(median(c.map((k) => k.answer)))} ms, max ${fixed(max(c.map((k) => k.answer)))} ms ` +
      `(handled after max ${fixed(max(c.map((k) => k.handled)))} ms)`;

console.log(`machine: ${cpus().length} cores, load average ${load()} before`);
const server = await startTestServer();
const base = server.url;
const screen = await startDisplay();
const items = projectItems(base);
const pageRuns = [];
const hostRuns = [];
const host = await startCoreHost(items);
try {
  const app = await launch(screen.display, 'bench-runner-view');
  try {
    await app.status();
    await seedProject(app, 'Bench', items);
    await reload(app);
    await (await app.session.waitForElement('button[aria-label="Project actions"]:not([disabled])')).click();
    await waitForContextMenu(app, 1);
    await app.pickMenu(['Run'], 'context');
    const iterations = await app.session.waitForElement('input[aria-label="Iterations"]');
    await app.session.execute("document.querySelector('input[aria-label=\"Iterations\"]').select(); return null;");
    await iterations.type(String(ITERATIONS));
    await app.session.execute(PROBES);
    const clock = await calibrate(app);
    console.log(`page clock ${clock.offset.toFixed(1)} ms off this process's (round trip ${clock.roundTrip} ms)`);
    const point = await app.screenPoint(await app.session.find('.runner-request input'), { x: 6 });
    clicker = startClicker(point.env);
    console.log(`idle, before the runs: ${clickText(await idleClicks(app, point, 6))}`);
    for (let i = 0; i < runs; ++i) {
      const page = await pageRun(app, point, i);
      pageRuns.push(page);
      console.log(`page run ${i + 1}: ${fixed(page.ms)} ms (${page.summary}); during it ${clickText(page.clicks)}`);
      const hosted = await host.run(i);
      hostRuns.push(hosted);
      console.log(`core-host run ${i + 1}: ${fixed(hosted.ms)} ms (${hosted.events} events; the core's own count ${hosted.core} ms)`);
    }
    console.log(`idle, after the runs (10,000 results listed): ${clickText(await idleClicks(app, point, 6))}`);
  } finally {
    clicker?.stop();
    await app.close();
  }
} finally {
  await host.stop();
  screen.stop();
  server.stop();
}

const pageMs = median(pageRuns.map((r) => r.ms));
const hostMs = median(hostRuns.map((r) => r.ms));
console.log(`machine: load average ${load()} after`);
console.log(
  `median of ${runs}, ${REQUESTS * ITERATIONS} requests${withScripts ? ' with a test script each' : ''}: page ${fixed(pageMs)} ms, ` +
    `core-host ${fixed(hostMs)} ms, ratio ${(pageMs / hostMs).toFixed(2)} (goal ≤ ${GOALS.ratio})`,
);
console.log(`clicks during the runs: ${clickText(pageRuns.flatMap((r) => r.clicks))} (goal ≤ ${GOALS.click})`);
