// A long session in the real program: the memory of the page's web process
// over 1,000 sends across fifteen tabs and after they are all closed, key
// to paint in a small tab at the start and at the end, and the switch to
// tabs that hold large responses.
//
// Fifteen request tabs are open against the loopback test server: nine of
// small JSON answers (each a pre-request script that sets a variable, and a
// test script writing console lines, every other one with a test; the
// first five open on their Params, the others on the pre-request script's
// editor), three of JSON arrays of 1, 5 and 20 MiB, one of 50,000 lines of
// text, one of an HTML page and one of an image. The sends go in rounds,
// each from its tab as a user sends (the tab chosen, then Send) and waited
// for until its answer is on screen: ten sends of the small tabs in turn,
// two of the large ones in turn (5 MiB, 1 MiB, the lines, the page, the
// image), and every second round the 20 MiB one. The program is measured
// with its project loaded before any tab is open, after 100, 500 and all
// of the sends (and at each hundred between, for the trend), and then
// after every tab is closed by its close button, a few seconds later and
// half a minute later; each measurement after a few seconds left alone:
// the resident memory (RSS and PSS) of the page's web process, of the
// program's own process, of the network process and of the process the
// previews are drawn in, and the footprint of them all (every resident
// page counted once, as the startup benchmark counts it; needs root).
// After the first round and after the last send, keys are timed in the URL
// field of a small tab (bench/support/key_paint.mjs) and put back; after
// 100 sends and after the last one the tab switch is timed, from the click
// on a tab's button to the first frame painted after its view is drawn, to
// a small tab, to the 5 MiB one and to the 20 MiB one, each from another
// small tab, the median of several. Goals: the page's process at each
// hundred sends after the first within 1.3 × its size after 100 (500 and
// the last shown, and the largest of them); a few seconds after
// the last tab closed within 1.3 × its size before any tab was open; key to
// paint at the end as at the start; the switch to the 20 MiB tab within 2 ×
// the switch to the small one.
//
// A process of the program past 2.5 GB ends the benchmark.
//
//   node bench/session/session_bench.mjs [sends] [switches]
//     (BUILD_DIR as for the e2e tests; 1,000 sends and 7 switches to each
//     tab by default)

import { loadavg } from 'node:os';
import { launch, memoryOf, run, startDisplay, startTestServer } from '../../apps/desktop/e2e/harness.mjs';
import { reload, requestItem, seedProject, treeRow } from '../../apps/desktop/e2e/steps.mjs';
import { waitFor } from '../../apps/desktop/e2e/webdriver.mjs';
import { measureKeys } from '../support/key_paint.mjs';
import { descendants, memory } from '../support/process_memory.mjs';

const sends = Number(process.argv[2] ?? 1000);
const switches = Number(process.argv[3] ?? 7);
const CHECKS = [100, 500];
const CHECK_EVERY = 100;
const SETTLE_MS = 5000;
const LATER_MS = 30000;
const MEMORY_BOUND_MB = 2500;
const GOALS = { growth: 1.3, closed: 1.3, switch: 2 };
const SMALL_TABS = 9;
const TYPING = { singles: 20, burst: 30, gapMs: 10 };

const id = (n) => `0190d000-0000-7000-8000-${n.toString(16).padStart(12, '0')}`;
const SEED = "qor.variables.set('seed', String(Math.floor(Math.random() * 1e9)));";
const LOGS = 'console.log("status", qor.response.code); console.info("answered in", qor.response.responseTime, "ms");';
const TEST = 'qor.test("status is 200", () => qor.expect(qor.response.code).to.equal(200));';

const SMALL = Array.from({ length: SMALL_TABS }, (_, i) => `Small ${i + 1}`);
// The large tabs but the 20 MiB one, in the order they are sent.
const LARGE = ['Five MB', 'One MB', 'Lines', 'Page', 'Image'];
const TWENTY = 'Twenty MB';
const TYPED_IN = 'Small 1';

function projectItems(base) {
  const small = SMALL.map((name, i) => ({
    ...requestItem(id(i + 1), name),
    url: i < 5 ? `${base}/json?tab=${i + 1}&seed={{seed}}` : `${base}/json`,
    scripts: { preRequest: SEED, test: i % 2 === 0 ? `${TEST} ${LOGS}` : LOGS },
  }));
  const large = (n, name, path) => ({ ...requestItem(id(n), name), url: `${base}${path}`, scripts: { preRequest: SEED, test: '' } });
  return [
    ...small,
    large(100, 'Five MB', '/big-json?mb=5&seed={{seed}}'),
    large(101, TWENTY, '/big-json?mb=20&seed={{seed}}'),
    large(102, 'One MB', '/big-json?mb=1&seed={{seed}}'),
    large(103, 'Lines', '/lines?n=50000&seed={{seed}}'),
    large(104, 'Page', '/html?seed={{seed}}'),
    large(105, 'Image', '/blank-png?width=1600&height=1200&seed={{seed}}'),
  ];
}

// The tabs of round `r` in the order they are sent.
function round(r) {
  const small = (k) => SMALL[(10 * r + k) % SMALL.length];
  const large = (k) => LARGE[(2 * r + k) % LARGE.length];
  const names = [0, 1, 2, 3, 4].map(small);
  names.push(large(0), ...[5, 6, 7, 8, 9].map(small), large(1));
  if (r % 2 === 1) names.push(TWENTY);
  return names;
}

const label = (name) => `GET ${name}`;

// In the page: the tab chosen, Send pressed, and the answer waited for
// until it is drawn (the button back and a status on screen). The press
// sends once the keys typed before it are in, so the send is seen to start
// by the button turning disabled, whenever it does.
const SEND = `
  const [tab] = args;
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  const pause = () => new Promise((r) => setTimeout(r, 5));
  document.querySelector('.open-tab-button[aria-label="' + tab + '"]').click();
  await frame();
  const button = () => document.querySelector('.send-button');
  const started = new Promise((resolve) => {
    const watch = new MutationObserver(() => {
      if (!button().disabled) return;
      watch.disconnect();
      resolve();
    });
    watch.observe(button(), { attributes: true, attributeFilter: ['disabled'] });
  });
  button().click();
  await started;
  while (button().disabled || !document.querySelector('.response-summary .status-badge')) await pause();
  await frame();
  return document.querySelector('.response-summary .status-badge').textContent;`;

// In the page: from the click on the tab's button to the first frame
// painted after its view is drawn (a frame callback, then a task after
// that frame's rendering), in ms.
const SWITCH = `
  const [from, to] = args;
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  const afterPaint = () => new Promise((r) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      r();
    };
    channel.port2.postMessage(0);
  }));
  const tab = (name) => document.querySelector('.open-tab-button[aria-label="' + name + '"]');
  tab(from).click();
  await frame();
  await new Promise((r) => setTimeout(r, 50));
  const start = performance.now();
  tab(to).click();
  await afterPaint();
  const took = performance.now() - start;
  if (!document.querySelector('.open-tab[data-active] .open-tab-button[aria-label="' + to + '"]')) throw new Error('the tab did not become active');
  if (!document.querySelector('.response-summary .status-badge')) throw new Error('the tab shows no response');
  return took;`;

// In the page: every open tab closed by its close button, one after
// another, each gone before the next; the number closed.
const CLOSE_ALL = `
  const pause = () => new Promise((r) => setTimeout(r, 5));
  let closed = 0;
  for (let button; (button = document.querySelector('.open-tab-close')); ++closed) {
    const count = document.querySelectorAll('.open-tab').length;
    button.click();
    while (document.querySelectorAll('.open-tab').length === count) await pause();
  }
  return closed;`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const load = () => loadavg().map((l) => l.toFixed(1)).join(' ');
const mb = (v) => `${v.toFixed(0)} MB`;

// The processes of a measurement by their part: the program's own, the
// network process, the page's web process (the first one started) and the
// previews' (any later one), each { rss, pss } in MiB.
function byPart(m, programPid) {
  const none = { rss: 0, pss: 0 };
  const webs = m.each.filter((p) => p.name.startsWith('WebKitWebProces')).sort((a, b) => a.started - b.started);
  const sum = (list) => list.reduce((s, p) => ({ rss: s.rss + p.rss, pss: s.pss + p.pss }), none);
  return {
    page: webs[0] ?? none,
    program: m.each.find((p) => p.pid === programPid) ?? none,
    network: sum(m.each.filter((p) => p.name.startsWith('WebKitNetwork'))),
    previews: sum(webs.slice(1)),
  };
}

const server = await startTestServer();
const screen = await startDisplay();
const app = await launch(screen.display, 'session-bench');
// The machine is shared: a process of the program past the bound ends it.
const watch = setInterval(() => {
  for (const pid of descendants(app.pid)) {
    try {
      if (memoryOf(pid).rss > MEMORY_BOUND_MB) {
        console.log(`process ${pid} holds ${mb(memoryOf(pid).rss)}, over ${MEMORY_BOUND_MB} MB: ended`);
        process.kill(app.pid, 'SIGKILL');
        process.exit(1);
      }
    } catch {
      // Gone meanwhile.
    }
  }
}, 1000);
try {
  await app.status();
  await seedProject(app, 'Session', projectItems(server.url));
  await reload(app);
  await treeRow(app, label(TWENTY));
  const programPid = app.pid;

  const rows = [];
  const measure = async (what, settleMs = SETTLE_MS) => {
    await new Promise((r) => setTimeout(r, settleMs));
    const m = memory(programPid);
    const parts = byPart(m, programPid);
    const row = { what, sent: null, footprint: m.footprint, ...parts };
    rows.push(row);
    const part = (name) => `${name} ${mb(parts[name].rss)} (PSS ${mb(parts[name].pss)})`;
    console.log(`${what.padEnd(26)} ${['page', 'program', 'network', 'previews'].map(part).join(', ')}; footprint ${mb(m.footprint)} (load ${load()})`);
    return row;
  };
  const timeSwitches = async (sent) => {
    const times = {};
    for (const target of ['Small 2', 'Five MB', TWENTY]) {
      const from = target === 'Small 2' ? 'Small 4' : 'Small 2';
      const runs = [];
      for (let i = 0; i < switches; ++i) runs.push(await app.session.executeAsync(SWITCH, label(from), label(target)));
      times[target] = median(runs);
      console.log(`after ${String(sent).padStart(5)} sends: switch to ${target.padEnd(9)} ${runs.map((t) => t.toFixed(0)).join(' ')} ms, median ${times[target].toFixed(0)} ms`);
    }
    return times;
  };
  // Keys typed at the end of the URL of a small tab, then taken back, so
  // that the tab is as it was and closes without asking.
  const timeKeys = async (when) => {
    // The strip holds more tabs than it shows: the button is pressed as SEND presses it.
    await app.session.execute(`document.querySelector('.open-tab-button[aria-label="${label(TYPED_IN)}"]').click(); return null;`);
    await app.session.waitForElement(`.open-tab[data-active] .open-tab-button[aria-label="${label(TYPED_IN)}"]`);
    const url = await app.session.waitForElement('.request-line input[aria-label="URL"]');
    const before = await app.session.execute("return document.querySelector('.request-line input[aria-label=\"URL\"]').value;");
    await url.click();
    const { env } = await app.focusWindow();
    await run('xdotool', ['key', 'End'], { env });
    const keys = await measureKeys(app, 'url', env, TYPING);
    await run('xdotool', ['key', ...Array(TYPING.singles + TYPING.burst).fill('BackSpace')], { env });
    await waitFor('the URL as it was', () => app.session.execute("return document.querySelector('.request-line input[aria-label=\"URL\"]').value === arguments[0];", before));
    console.log(
      `${when}: key to paint in ${TYPED_IN}'s URL field, per key median ${keys.median.toFixed(1)} ms, p90 ${keys.p90.toFixed(1)} ms; ` +
        `last of ${TYPING.burst} keys ${TYPING.gapMs} ms apart painted after ${keys.burst.toFixed(1)} ms`,
    );
    return keys;
  };

  const never = await measure('before any tab is open');
  for (const name of [...SMALL, TWENTY, ...LARGE]) {
    await (await treeRow(app, label(name))).click();
    await app.session.waitForElement(`.open-tab[data-active] .open-tab-button[aria-label="${label(name)}"]`);
  }
  await app.session.waitForElement(`.open-tab-button[aria-label="${label(TYPED_IN)}"]`);

  const checks = {};
  let keysAtStart;
  let sent = 0;
  for (let r = 0; sent < sends; ++r) {
    for (const name of round(r)) {
      if (sent === sends) break;
      const status = await app.session.executeAsync(SEND, label(name));
      if (!status.startsWith('200')) throw new Error(`${name} answered ${status}`);
      sent += 1;
      if (CHECKS.includes(sent) || sent === sends || sent % CHECK_EVERY === 0) {
        const row = await measure(`after ${sent} sends`);
        row.sent = sent;
        if (CHECKS.includes(sent) || sent === sends) checks[sent] = row;
        if (sent === CHECKS[0]) row.switches = await timeSwitches(sent);
      }
    }
    if (r === 0) keysAtStart = await timeKeys('after the first round');
  }
  const last = checks[sends];
  last.switches = await timeSwitches(sends);
  const keysAtEnd = await timeKeys(`after ${sends} sends`);

  const closed = await app.session.executeAsync(CLOSE_ALL);
  if (closed !== SMALL.length + LARGE.length + 1) throw new Error(`${closed} tabs closed`);
  const soon = await measure(`${SETTLE_MS / 1000} s after every tab closed`);
  const later = await measure(`${(SETTLE_MS + LATER_MS) / 1000} s after every tab closed`, LATER_MS);

  const verdict = (ok) => (ok ? 'meets' : 'misses');
  const shown = [never, ...Object.values(checks), soon, later];
  console.log('');
  console.log(`${''.padEnd(32)}${['page', 'PSS', 'program', 'network', 'previews', 'footprint'].map((h) => h.padStart(10)).join('')}`);
  for (const row of shown) {
    const cells = [row.page.rss, row.page.pss, row.program.rss, row.network.rss, row.previews.rss, row.footprint];
    console.log(`${row.what.padEnd(32)}${cells.map((v) => mb(v).padStart(10)).join('')}`);
  }
  const first = checks[CHECKS[0]];
  for (const sentAt of [...CHECKS.slice(1).filter((n) => n < sends), sends]) {
    const growth = checks[sentAt].page.rss / first.page.rss;
    console.log(`page after ${sentAt} sends ${growth.toFixed(2)} × after ${CHECKS[0]}: ${verdict(growth <= GOALS.growth)} ≤ ${GOALS.growth}×`);
  }
  // The memory is to stay within the bound throughout, not only where it is
  // shown in the table: the largest of every hundred after the first.
  const largest = rows.filter((r) => r.sent > CHECKS[0]).reduce((a, b) => (b.page.rss > a.page.rss ? b : a), first);
  const peak = largest.page.rss / first.page.rss;
  console.log(`page at its largest (${largest.what}, ${mb(largest.page.rss)}) ${peak.toFixed(2)} × after ${CHECKS[0]}: ${verdict(peak <= GOALS.growth)} ≤ ${GOALS.growth}×`);
  for (const row of [soon, later]) {
    const ratio = row.page.rss / never.page.rss;
    console.log(`page ${row.what} ${ratio.toFixed(2)} × before any tab was open: ${verdict(ratio <= GOALS.closed)} ≤ ${GOALS.closed}×`);
  }
  console.log(
    `key to paint, per key median ${keysAtStart.median.toFixed(1)} → ${keysAtEnd.median.toFixed(1)} ms, ` +
      `burst ${keysAtStart.burst.toFixed(1)} → ${keysAtEnd.burst.toFixed(1)} ms (after the first round → after ${sends} sends)`,
  );
  for (const [sentAt, row] of [[CHECKS[0], first], [sends, last]]) {
    const ratio = row.switches[TWENTY] / row.switches['Small 2'];
    console.log(`switch to the 20 MiB tab after ${sentAt} sends ${ratio.toFixed(2)} × the small one's: ${verdict(ratio <= GOALS.switch)} ≤ ${GOALS.switch}×`);
  }
} finally {
  clearInterval(watch);
  await app.close().catch(() => {});
  screen.stop();
  server.stop();
}
