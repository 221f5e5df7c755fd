// A large JSON response opened in the response viewer, in the real program.
//
// The loopback test server answers GET /big-json?mb=N with a JSON array of
// N MiB (10 by default), another one for each run (a new seed: a viewer
// that kept the last body could skip its work). Each run presses Send and
// reports, in ms from the press: the answer reaching the page (the core's
// exchange and the channel; the page's "quorvane:run-received" mark), and
// the first frame with the body on screen in the JSON view, pretty-printed
// and highlighted ("quorvane:body-shown"); the difference is the viewer's
// own share. The program is the automation build, driven by WebKitWebDriver.
//
//   node bench/response_viewer/response_viewer_bench.mjs [runs] [mb]   (BUILD_DIR as for the e2e tests)

import { launch, startDisplay, startTestServer } from '../../apps/desktop/e2e/harness.mjs';
import { reload, requestItem, seedProject, treeRow } from '../../apps/desktop/e2e/steps.mjs';
import { waitFor } from '../../apps/desktop/e2e/webdriver.mjs';

const runs = Number(process.argv[2] ?? 5);
const mb = Number(process.argv[3] ?? 10);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const server = await startTestServer();
const { url } = server;
const screen = await startDisplay();
const app = await launch(screen.display, 'response-viewer-bench');
try {
  const invoke = (command, args) => app.session.executeAsync('return await window.__QUORVANE__.invoke(args[0], args[1]);', command, args);
  await app.status();
  const request = { ...requestItem('0190a000-0000-7000-8000-00000000be01', 'Big JSON'), url: `${url}/big-json?mb=${mb}&seed={{seed}}` };
  await seedProject(app, 'Bench', [request]);
  // Each run's answer differs: a global the request's URL reads.
  const setSeed = (seed) => invoke('save_globals', { variables: [{ key: 'seed', value: String(seed), enabled: true, secret: false }] });
  await reload(app);
  await (await treeRow(app, 'GET Big JSON')).click();
  await app.session.waitForElement('.send-button');

  const results = [];
  for (let i = 0; i < runs; ++i) {
    await setSeed(i + 1);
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
          return { received: received - send, shown: shown - send, lines, view };`),
      { timeoutMs: 120000 },
    );
    if (marks.view !== 'json') throw new Error(`the body opened in the ${marks.view} view`);
    results.push({ ...marks, viewer: marks.shown - marks.received });
    console.log(
      `run ${i + 1}: answer in the page ${marks.received.toFixed(0)} ms, body shown ${marks.shown.toFixed(0)} ms (viewer ${(marks.shown - marks.received).toFixed(0)} ms), ${marks.lines} lines`,
    );
  }
  const pick = (key) => results.map((r) => r[key]);
  console.log(
    `median of ${runs}: body shown ${median(pick('shown')).toFixed(0)} ms after Send, of which the viewer ${median(pick('viewer')).toFixed(0)} ms ` +
      `(answer in the page ${median(pick('received')).toFixed(0)} ms) for a ${mb} MiB JSON response`,
  );
} finally {
  await app.close().catch(() => {});
  screen.stop();
  server.stop();
}
