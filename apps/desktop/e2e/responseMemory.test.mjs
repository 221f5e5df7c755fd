// A tab showing a 20 MB JSON answer gives its memory back when it closes:
// the page's web process comes back to about its size with only a small
// answer shown, within seconds (before, it kept the body for minutes: the
// engine collected only young objects, and its caches of laid-out text
// kept the whole body through the rows drawn from it).

import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { e2e, memoryOf, startTestServer, useDisplay, webProcesses } from './harness.mjs';
import { sendFromTree } from './previewSteps.mjs';
import { reload, requestItem, seedProject } from './steps.mjs';
import { waitFor } from './webdriver.mjs';

const display = useDisplay();

let server;
before(async () => {
  server = await startTestServer();
});
after(() => server?.stop());

const id = (n) => `0190e300-0000-7000-8000-0000000000${String(n).padStart(2, '0')}`;
// The large tab holds its body, the body's text and the JSON view's line
// index (about 70 MB); back within this much of the small answer's size.
const BACK_WITHIN_MIB = 25;

e2e('a tab showing a 20 MB response gives its memory back when it closes', display, async (app) => {
  await app.status();
  await seedProject(app, 'Shop', [
    { ...requestItem(id(1), 'Small'), url: `${server.url}/json` },
    { ...requestItem(id(2), 'Large'), url: `${server.url}/lines?n=300000` },
  ]);
  await reload(app);
  const [web] = webProcesses(app.pid);
  assert.ok(web, 'the web process is found');

  await sendFromTree(app, 'Small');
  await app.roundTrip();
  const small = memoryOf(web).rss;

  await sendFromTree(app, 'Large');
  await app.session.waitForText('.code-view .code-line', '2024-05-01T12:00:00Z line 1: request handled in 0 ms by worker 0');
  await app.roundTrip();
  const shown = memoryOf(web).rss;
  assert.ok(shown - small > 2 * BACK_WITHIN_MIB, `the large answer took ${(shown - small).toFixed(0)} MiB`);

  await (await app.session.find('.open-tab-close[aria-label="Close Large"]')).click();
  await app.session.waitForElement('.open-tab[data-active] .open-tab-button[aria-label="GET Small"]');
  let now = shown;
  await waitFor(
    'the page back to its size with the small answer',
    () => {
      now = memoryOf(web).rss;
      return now - small < BACK_WITHIN_MIB;
    },
    { timeoutMs: 20000 },
  ).catch(() => assert.fail(`the page holds ${now.toFixed(0)} MiB after the tab closed, ${small.toFixed(0)} MiB with the small answer, ${shown.toFixed(0)} MiB with the large one`));
});
