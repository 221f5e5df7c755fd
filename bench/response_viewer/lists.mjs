// The response viewer's test and console lists, in the real program: a
// request whose scripts record a test and a console line per item of an
// answer, for 100 items and for 200,000. For each: the ms from Send, and
// from the answer reaching the page, to the first frame after the Tests
// list appeared, the ms from a press on the Console tab to its first frame,
// and, while each list is scrolled down a view every frame, the ms between
// frames (median and the slowest tenth). Goal: 200,000 of each shown within
// 3× the time of 100, and scrolled as smoothly.

import { loadavg } from 'node:os';
import { launch } from '../../apps/desktop/e2e/harness.mjs';
import { reload, requestItem, seedProject, treeRow } from '../../apps/desktop/e2e/steps.mjs';
import { scrollSteps, sendAndTime, showSectionAndTime } from '../../apps/desktop/e2e/responseSteps.mjs';

const COUNTS = [100, 200000];
const SCROLL_FRAMES = 120;
const PER_ITEM = 'qor.response.json().forEach((item) => qor.test(`item ${item.id}`, () => {}));';
const logLines = (count) => `for (let i = 0; i < ${count}; ++i) console.log(\`item \${i}\`);`;

const sorted = (values) => [...values].sort((a, b) => a - b);
const median = (values) => sorted(values)[Math.floor(values.length / 2)];
const slowTenth = (values) => sorted(values)[Math.floor(values.length * 0.9)];

export async function benchLists(display, url, runs) {
  const app = await launch(display, 'response-viewer-bench-lists');
  try {
    await app.status();
    const request = (count, n) => ({
      ...requestItem(`0190a000-0000-7000-8000-00000000be1${n}`, `Items ${count}`),
      url: `${url}/items?n=${count}`,
      scripts: { preRequest: logLines(count), test: PER_ITEM },
    });
    await seedProject(app, 'Bench lists', COUNTS.map(request));
    await reload(app);
    const figures = [];
    for (const count of COUNTS) {
      await (await treeRow(app, `GET Items ${count}`)).click();
      await app.session.waitForElement(`[role=tab][aria-selected="true"][aria-label="GET Items ${count}"]`);
      const sends = [];
      const consoles = [];
      for (let i = 0; i < runs; ++i) {
        sends.push(await sendAndTime(app, '.response-tests li', { timeoutMs: 600000 }));
        consoles.push(await showSectionAndTime(app, 'console', '.response-console li', { timeoutMs: 600000 }));
        console.log(
          `${count} entries, run ${i + 1}: tests shown ${sends[i].fromSend.toFixed(0)} ms after Send (${sends[i].fromAnswer.toFixed(0)} ms after the answer), ` +
            `console ${consoles[i].toFixed(0)} ms after its tab`,
        );
      }
      const consoleScroll = await scrollSteps(app, '.response-console', SCROLL_FRAMES);
      await showSectionAndTime(app, 'tests', '.response-tests li');
      const testsScroll = await scrollSteps(app, '.response-tests', SCROLL_FRAMES);
      figures.push({
        count,
        fromSend: median(sends.map((s) => s.fromSend)),
        fromAnswer: median(sends.map((s) => s.fromAnswer)),
        console: median(consoles),
        testsScroll,
        consoleScroll,
      });
    }
    console.log(`lists, median of ${runs}, load average ${loadavg().map((l) => l.toFixed(1)).join(' ')}:`);
    for (const f of figures) {
      const scroll = (times) => `${median(times).toFixed(1)} ms a frame (slowest tenth ${slowTenth(times).toFixed(1)} ms)`;
      console.log(
        `  ${f.count} tests and console lines: tests shown ${f.fromSend.toFixed(0)} ms after Send, ${f.fromAnswer.toFixed(0)} ms after the answer; ` +
          `console ${f.console.toFixed(0)} ms after its tab; scrolled a view a frame: tests ${scroll(f.testsScroll)}, console ${scroll(f.consoleScroll)}`,
      );
    }
    const [few, many] = figures;
    const within = (key) => many[key] <= 3 * few[key];
    console.log(
      `  goal: ${many.count} shown within 3× the time of ${few.count}: tests ${(many.fromAnswer / few.fromAnswer).toFixed(1)}×, ` +
        `console ${(many.console / few.console).toFixed(1)}×: ${within('fromAnswer') && within('console') ? 'met' : 'missed'}`,
    );
  } finally {
    await app.close().catch(() => {});
  }
}
