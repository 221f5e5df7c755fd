// Heavy answers in the response viewer of the real program, each beside a
// small HTML page: an HTML page of sixty blurred layers turning every
// 10 ms, an SVG image of moving rectangles under noise and blur, 1 MiB of
// nested <div> beside its twin of the same length with nothing to lay out,
// and an SVG of one rectangle used 10^6 times through six levels of groups
// (1.6 KB) as an image and inline in a page, beside its one-level twin,
// from the loopback test server (tools/test_server/hostile_pages.h).
// For each, from the press on Send: when its view was on screen (for the
// SVG bomb, the text saying its drawing process stopped), the longest
// script round trip into the page meanwhile and the peak resident memory
// of the process drawing it; once it is shown, the round trip (median and
// worst of `trips`), the frames the page draws in 2 s, the resident memory
// of the program's web processes (the page's, and the one the preview is
// drawn in), and how soon a real click on "Plain" shows the plain body
// (from the press on the X server to the frame). Then the bomb and the
// icon as images in a description, after "Show images": until they are
// drawn (or said to have stopped), the longest round trip, the drawing
// process's peak and the page's memory. Goal: the round trip's median
// under 100 ms and the click acting within 300 ms, for every answer, and
// no drawing process past 1.5 GiB.
//
//   node bench/response_viewer/heavy_answers_bench.mjs [runs] [trips]
//     (BUILD_DIR and QUORVANE_AUTOMATION as for the e2e tests)

import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { launch, memoryOf, startDisplay, startTestServer, webProcesses } from '../../apps/desktop/e2e/harness.mjs';
import { clickPlain, framesIn, median, previewRequests, roundTrips, sendAndShow, whileWatched } from '../../apps/desktop/e2e/previewSteps.mjs';
import { press } from '../../apps/desktop/e2e/requestSteps.mjs';
import { reload, seedProject, treeRow } from '../../apps/desktop/e2e/steps.mjs';

const runs = Number(process.argv[2] ?? 3);
const trips = Number(process.argv[3] ?? 9);
const ROUND_TRIP_GOAL_MS = 100;
const CLICK_GOAL_MS = 300;
const DRAWING_GOAL_MIB = 1536;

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
    { name: 'icon', title: 'an SVG image of 10 uses of a rectangle', request: requests.icon },
    { name: 'bomb', title: 'an SVG image of 10^6 uses of a rectangle (1.6 KB)', request: requests.bomb },
    { name: 'inline', title: 'the same SVG inline in an HTML page', request: requests.inlineBomb },
  ];
  const described = [
    { name: 'icon described', title: 'the 10 uses as an image in a description', request: { ...requests.icon, description: `![icon](${requests.icon.url})` } },
    { name: 'bomb described', title: 'the 10^6 uses as an image in a description', request: { ...requests.bomb, description: `![bomb](${requests.bomb.url})` } },
  ];
  await seedProject(
    app,
    'Bench',
    cases.map((c) => described.find((d) => d.request.id === c.request.id)?.request ?? c.request),
  );
  await reload(app);
  // Before any preview, the one web process is the page's.
  const [page] = webProcesses(app.pid);
  const drawingPeak = (peaks) => Math.max(0, ...[...peaks].filter(([pid]) => pid !== page).map(([, peak]) => peak));
  const results = new Map(cases.map((c) => [c.name, []]));
  for (let r = 0; r < runs; ++r) {
    for (const c of cases) {
      const { result: shown, peaks } = await whileWatched(app, () => sendAndShow(app, c.request.name));
      const drawing = drawingPeak(peaks);
      const viewAt = shown.ms;
      const times = await roundTrips(app, trips);
      const frames = await framesIn(app, 2000);
      const memory = webProcesses(app.pid).map(rssMiB);
      const click = await clickPlain(app);
      const result = { viewAt, median: median(times), worst: Math.max(...times), during: Math.max(...shown.trips), frames, click, memory, drawing };
      results.get(c.name).push(result);
      console.log(
        `${c.name} run ${r + 1}: view ${fixed(viewAt)} ms after Send (longest round trip meanwhile ${fixed(result.during)} ms, ` +
          `drawing process's peak ${fixed(drawing)} MiB), ` +
          `round trip ${fixed(result.median)} ms (worst ${fixed(result.worst)}), ${frames} frames in 2 s, ` +
          `Plain after ${fixed(click)} ms, web processes ${memory.map(fixed).join(' + ')} MiB`,
      );
    }
  }
  // Each description shown (its editor made anew for its tab, so holding
  // its images again), its images asked for, until one is drawn or said to
  // have stopped.
  for (const d of described) results.set(d.name, []);
  for (let r = 0; r < runs; ++r) {
    for (const d of described) {
      await (await treeRow(app, `GET ${d.request.name}`)).click();
      await app.session.waitForElement(`[role=tab][aria-selected="true"][aria-label="GET ${d.request.name}"]`);
      await press(app, '.request-sections [role="tab"]', 'Docs');
      await press(app, '.md-tabs [role="tab"]', 'Preview');
      await app.session.waitForElement('.md-rendered');
      const { result, peaks } = await whileWatched(app, async () => {
        await press(app, '.images-held button', 'Show images');
        const start = Date.now();
        const trips = [];
        for (;;) {
          const t = performance.now();
          const done = await app.session.execute("return !!document.querySelector('.md-rendered img[src^=\"/.preview/\"], .md-rendered .drawing-stopped');");
          trips.push(performance.now() - t);
          if (done) return { viewAt: Date.now() - start, during: Math.max(...trips, ...(await roundTrips(app, 7))) };
        }
      });
      const figures = { ...result, drawing: drawingPeak(peaks), page: memoryOf(page).rss };
      results.get(d.name).push(figures);
      console.log(
        `${d.name} run ${r + 1}: drawn ${fixed(figures.viewAt)} ms after "Show images" (longest round trip meanwhile ${fixed(figures.during)} ms), ` +
          `drawing process's peak ${fixed(figures.drawing)} MiB, the page ${fixed(figures.page)} MiB`,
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
    const drawing = Math.max(...list.map((x) => x.drawing));
    if (trip >= ROUND_TRIP_GOAL_MS || click > CLICK_GOAL_MS || drawing > DRAWING_GOAL_MIB) met = false;
    console.log(
      `  ${c.name}: round trip ${fixed(trip)} ms (worst ${fixed(pick('worst'))}), ${fixed(pick('frames'))} frames in 2 s, ` +
        `Plain after ${fixed(click)} ms; view ${fixed(pick('viewAt'))} ms after Send, longest round trip meanwhile ` +
        `${fixed(pick('during'))} ms, drawing process's peak ${fixed(drawing)} MiB (highest); for ${c.title}`,
    );
  }
  for (const d of described) {
    const list = results.get(d.name);
    const pick = (key) => median(list.map((x) => x[key]));
    const drawing = Math.max(...list.map((x) => x.drawing));
    if (drawing > DRAWING_GOAL_MIB) met = false;
    console.log(
      `  ${d.name}: drawn ${fixed(pick('viewAt'))} ms after "Show images", longest round trip meanwhile ${fixed(pick('during'))} ms, ` +
        `drawing process's peak ${fixed(drawing)} MiB (highest), the page ${fixed(pick('page'))} MiB; for ${d.title}`,
    );
  }
  console.log(
    `  goal: round trip under ${ROUND_TRIP_GOAL_MS} ms and Plain within ${CLICK_GOAL_MS} ms for every answer, ` +
      `no drawing process past ${DRAWING_GOAL_MIB} MiB: ${met ? 'met' : 'missed'}`,
  );
} finally {
  await app.close().catch(() => {});
  screen.stop();
  server.stop();
}
