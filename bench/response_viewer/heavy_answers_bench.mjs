// Heavy answers in the response viewer of the real program, each beside a
// small HTML page: an HTML page of sixty blurred layers turning every
// 10 ms, an SVG image of moving rectangles under noise and blur, and 1 MiB
// of nested <div> beside its twin of the same length with nothing to lay
// out, from the loopback test server (tools/test_server/hostile_pages.h).
// For each, from the press on Send: when its view was on screen and the
// longest script round trip into the page meanwhile; once it is shown,
// the round trip (median and worst of `trips`), the frames the page draws
// in 2 s, the resident memory of the program's web processes (the page's,
// and the one the preview is drawn in), and how soon a real click on
// "Plain" shows the plain body (from the press on the X server to the
// frame). Goal: the round trip's median under 100 ms and the click acting
// within 300 ms, for every answer.
//
//   node bench/response_viewer/heavy_answers_bench.mjs [runs] [trips]
//     (BUILD_DIR and QUORVANE_AUTOMATION as for the e2e tests)

import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { launch, startDisplay, startTestServer, webProcesses } from '../../apps/desktop/e2e/harness.mjs';
import { clickPlain, framesIn, median, previewRequests, roundTrips, sendAndShow } from '../../apps/desktop/e2e/previewSteps.mjs';
import { reload, seedProject } from '../../apps/desktop/e2e/steps.mjs';

const runs = Number(process.argv[2] ?? 3);
const trips = Number(process.argv[3] ?? 9);
const ROUND_TRIP_GOAL_MS = 100;
const CLICK_GOAL_MS = 300;

const rssMiB = (pid) => {
  try {
    return Number(/^VmRSS:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? NaN) / 1024;
  } catch {
    return NaN;
  }
};

const fixed = (n) => (Number.isFinite(n) ? n.toFixed(0) : '-');

const server = await startTestServer();
const screen = await startDisplay();
const app = await launch(screen.display, 'heavy-answers-bench');
try {
  await app.status();
  const requests = previewRequests(server.url);
  const cases = [
    { name: 'small', title: 'a small HTML page', request: requests.harmless },
    { name: 'blur', title: 'an HTML page of 60 blurred layers turning every 10 ms', request: requests.blur },
    { name: 'svg', title: 'an SVG image of 20 moving rectangles under noise and blur', request: requests.svg },
    { name: 'flat', title: 'its twin, 1 MiB in one comment', request: requests.flat },
    { name: 'deep', title: '1 MiB of nested <div>', request: requests.deep },
  ];
  await seedProject(app, 'Bench', cases.map((c) => c.request));
  await reload(app);
  const results = new Map(cases.map((c) => [c.name, []]));
  for (let r = 0; r < runs; ++r) {
    for (const c of cases) {
      const shown = await sendAndShow(app, c.request.name);
      const viewAt = shown.ms;
      const times = await roundTrips(app, trips);
      const frames = await framesIn(app, 2000);
      const memory = webProcesses(app.pid).map(rssMiB);
      const click = await clickPlain(app);
      const result = { viewAt, median: median(times), worst: Math.max(...times), during: Math.max(...shown.trips), frames, click, memory };
      results.get(c.name).push(result);
      console.log(
        `${c.name} run ${r + 1}: view ${fixed(viewAt)} ms after Send (longest round trip meanwhile ${fixed(result.during)} ms), ` +
          `round trip ${fixed(result.median)} ms (worst ${fixed(result.worst)}), ${frames} frames in 2 s, ` +
          `Plain after ${fixed(click)} ms, web processes ${memory.map(fixed).join(' + ')} MiB`,
      );
    }
  }
  console.log(`median of ${runs} runs, load average ${loadavg().map((l) => l.toFixed(1)).join(' ')}:`);
  let met = true;
  for (const c of cases) {
    const list = results.get(c.name);
    const pick = (key) => median(list.map((x) => x[key]));
    const trip = pick('median');
    const click = pick('click');
    if (trip >= ROUND_TRIP_GOAL_MS || click > CLICK_GOAL_MS) met = false;
    console.log(
      `  ${c.name}: round trip ${fixed(trip)} ms (worst ${fixed(pick('worst'))}), ${fixed(pick('frames'))} frames in 2 s, ` +
        `Plain after ${fixed(click)} ms; view ${fixed(pick('viewAt'))} ms after Send, longest round trip meanwhile ` +
        `${fixed(pick('during'))} ms; for ${c.title}`,
    );
  }
  console.log(`  goal: round trip under ${ROUND_TRIP_GOAL_MS} ms and Plain within ${CLICK_GOAL_MS} ms for every answer: ${met ? 'met' : 'missed'}`);
} finally {
  await app.close().catch(() => {});
  screen.stop();
  server.stop();
}
