// A long session in the real program: memory after 100 sends and after
// 1,000, and the switch to tabs that hold large responses.
//
// Twelve request tabs are open against the loopback test server: ten of
// small JSON answers (each a pre-request script that sets a variable, and a
// test script writing console lines, every other one with a test; half of
// them open on their Params, half on the pre-request script's editor), one
// of a 5 MiB JSON array and one of a 20 MiB one. The 20 MiB
// tab is sent once at the start; then the sends go round the small tabs,
// every tenth to the 5 MiB one, each from its tab as a user sends (the tab
// chosen, then Send) and waited for until its answer is on screen. After
// 100 sends and after all of them (and at each hundred between, for the
// trend) the program is left alone for a few seconds and then measured:
// the footprint of its processes (every resident page counted once, as the
// startup benchmark counts it; needs root), the summed PSS and each
// process's RSS. At the first and the last of these the tab switch is
// timed: from the click on a tab's button to the first frame painted after
// its view is drawn, to a small tab, to the 5 MiB one and to the 20 MiB one,
// each from another small tab, the median of several. Goals: the footprint
// after 1,000 sends within 10 % of that after 100; the switch to the 20 MiB
// tab within 2 × the switch to the small one.
//
//   node bench/session/session_bench.mjs [sends] [switches]
//     (BUILD_DIR as for the e2e tests; 1,000 sends and 7 switches to each
//     tab by default)

import { loadavg } from 'node:os';
import { launch, startDisplay, startTestServer } from '../../apps/desktop/e2e/harness.mjs';
import { reload, requestItem, seedProject, treeRow } from '../../apps/desktop/e2e/steps.mjs';
import { waitFor } from '../../apps/desktop/e2e/webdriver.mjs';
import { memory } from '../support/process_memory.mjs';

const sends = Number(process.argv[2] ?? 1000);
const switches = Number(process.argv[3] ?? 7);
const FIRST_CHECK = 100;
const CHECK_EVERY = 100;
const SETTLE_MS = 5000;
const GOALS = { growth: 1.1, switch: 2 };
const SMALL_TABS = 10;

const id = (n) => `0190d000-0000-7000-8000-${n.toString(16).padStart(12, '0')}`;
const SEED = "qor.variables.set('seed', String(Math.floor(Math.random() * 1e9)));";
const LOGS = 'console.log("status", qor.response.code); console.info("answered in", qor.response.responseTime, "ms");';
const TEST = 'qor.test("status is 200", () => qor.expect(qor.response.code).to.equal(200));';

function projectItems(base) {
  // The first half open on their Params, the others on their pre-request
  // script (a code editor made at every showing).
  const small = Array.from({ length: SMALL_TABS }, (_, i) => ({
    ...requestItem(id(i + 1), `Small ${i + 1}`),
    url: i < SMALL_TABS / 2 ? `${base}/json?tab=${i + 1}&seed={{seed}}` : `${base}/json`,
    scripts: { preRequest: SEED, test: i % 2 === 0 ? `${TEST} ${LOGS}` : LOGS },
  }));
  return [
    ...small,
    { ...requestItem(id(100), 'Five MB'), url: `${base}/big-json?mb=5&seed={{seed}}`, scripts: { preRequest: SEED, test: '' } },
    { ...requestItem(id(101), 'Twenty MB'), url: `${base}/big-json?mb=20&seed=1` },
  ];
}

const label = (name) => `GET ${name}`;

// In the page: the tab chosen, Send pressed, and the answer waited for
// until it is drawn (the button back and a status on screen).
const SEND = `
  const [tab] = args;
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  const pause = () => new Promise((r) => setTimeout(r, 5));
  document.querySelector('.open-tab-button[aria-label="' + tab + '"]').click();
  await frame();
  const button = () => document.querySelector('.send-button');
  button().click();
  await null;
  if (!button().disabled) throw new Error('Send did not start a send');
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

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const load = () => loadavg().map((l) => l.toFixed(1)).join(' ');
const mb = (v) => `${v.toFixed(0)} MB`;

const server = await startTestServer();
const screen = await startDisplay();
const app = await launch(screen.display, 'session-bench');
try {
  await app.status();
  await seedProject(app, 'Session', projectItems(server.url));
  await reload(app);
  const names = [...Array.from({ length: SMALL_TABS }, (_, i) => `Small ${i + 1}`), 'Five MB', 'Twenty MB'];
  for (const name of names) {
    await (await treeRow(app, label(name))).click();
    await app.session.waitForElement(`.open-tab[data-active] .open-tab-button[aria-label="${label(name)}"]`);
  }
  const send = (name) => app.session.executeAsync(SEND, label(name));
  await send('Twenty MB');

  const measure = async (sent) => {
    await new Promise((r) => setTimeout(r, SETTLE_MS));
    const m = memory(app.pid);
    console.log(`after ${String(sent).padStart(5)} sends: footprint ${mb(m.footprint)}, PSS ${mb(m.pss)}, RSS ${JSON.stringify(m.processes)} (load ${load()})`);
    return m;
  };
  const timeSwitches = async (sent) => {
    const times = {};
    for (const target of ['Small 2', 'Five MB', 'Twenty MB']) {
      const from = target === 'Small 2' ? 'Small 4' : 'Small 2';
      const runs = [];
      for (let i = 0; i < switches; ++i) runs.push(await app.session.executeAsync(SWITCH, label(from), label(target)));
      times[target] = median(runs);
      console.log(`after ${String(sent).padStart(5)} sends: switch to ${target.padEnd(9)} ${runs.map((t) => t.toFixed(0)).join(' ')} ms, median ${times[target].toFixed(0)} ms`);
    }
    return times;
  };

  const checks = {};
  let small = 0;
  for (let n = 2; n <= sends + 1; ++n) {
    const sent = n - 1;
    await send(sent % 10 === 0 ? 'Five MB' : `Small ${(small++ % SMALL_TABS) + 1}`);
    if (sent === FIRST_CHECK || sent === sends || (sent > FIRST_CHECK && sent % CHECK_EVERY === 0)) {
      const m = await measure(sent);
      if (sent === FIRST_CHECK || sent === sends) checks[sent] = { memory: m, switches: await timeSwitches(sent) };
    }
  }

  const first = checks[FIRST_CHECK];
  const last = checks[sends];
  const verdict = (ok) => (ok ? 'meets' : 'misses');
  console.log(`\n${''.padEnd(22)}${`after ${FIRST_CHECK} sends`.padStart(18)}${`after ${sends} sends`.padStart(18)}`);
  const row = (what, pick, unit) => console.log(`${what.padEnd(22)}${`${pick(first).toFixed(0)} ${unit}`.padStart(18)}${`${pick(last).toFixed(0)} ${unit}`.padStart(18)}`);
  row('footprint', (c) => c.memory.footprint, 'MB');
  row('PSS', (c) => c.memory.pss, 'MB');
  for (const name of Object.keys(last.memory.processes)) row(`RSS ${name}`, (c) => c.memory.processes[name] ?? 0, 'MB');
  for (const target of ['Small 2', 'Five MB', 'Twenty MB']) row(`switch to ${target}`, (c) => c.switches[target], 'ms');
  const growth = last.memory.footprint / first.memory.footprint;
  console.log(`footprint after ${sends} sends ${growth.toFixed(3)} × that after ${FIRST_CHECK}: ${verdict(growth <= GOALS.growth)} ≤ ${GOALS.growth}×`);
  for (const c of [first, last]) {
    const ratio = c.switches['Twenty MB'] / c.switches['Small 2'];
    console.log(
      `switch to the 20 MiB tab after ${c === first ? FIRST_CHECK : sends} sends ${ratio.toFixed(2)} × the small one's: ${verdict(ratio <= GOALS.switch)} ≤ ${GOALS.switch}×`,
    );
  }
} finally {
  await app.close().catch(() => {});
  screen.stop();
  server.stop();
}
