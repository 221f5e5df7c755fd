// An image answer whose header asks for 16000 × 16000 pixels (a few
// kilobytes on the wire, a gigabyte decoded) is not decoded: the Image view
// says how large it is, Plain still shows the body, and the web process
// stays as large as it was with a small image shown.

import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { e2e, memoryOf, startTestServer, useDisplay, webProcesses } from './harness.mjs';
import { pressSend } from './previewSteps.mjs';
import { reload, requestItem, seedProject } from './steps.mjs';
import { waitFor } from './webdriver.mjs';

const display = useDisplay();

let server;
before(async () => {
  server = await startTestServer();
});
after(() => server?.stop());

const id = (n) => `0190e200-0000-7000-8000-0000000000${String(n).padStart(2, '0')}`;
// Decoded, it would take 16000² × 4 bytes; the web process may grow by a
// small part of that at most.
const DECODED_MIB = (16000 * 16000 * 4) / 2 ** 20;

const bodyView = (app) =>
  app.session.execute(`
    const body = document.querySelector('.response-body');
    return body && {
      views: Array.from(body.querySelectorAll('.response-body-views label'), (l) => l.textContent),
      chosen: body.querySelector('.response-body-views input:checked')?.value ?? null,
      empty: body.querySelector('.hint.response-empty')?.textContent ?? null,
      images: body.querySelectorAll('img').length,
    };`);

e2e('an image of 16000 × 16000 pixels is not decoded, and the view says so', display, async (app) => {
  await app.status();
  await seedProject(app, 'Shop', [
    { ...requestItem(id(1), 'Small image'), url: `${server.url}/png` },
    { ...requestItem(id(2), 'Large image'), url: `${server.url}/blank-png?width=16000&height=16000` },
  ]);
  await reload(app);
  const [web] = webProcesses(app.pid);
  assert.ok(web, 'the web process is found');

  await pressSend(app, 'Small image');
  await app.session.waitForText('.response-image figcaption', '48 × 32 px');
  const small = memoryOf(web).rss;

  await pressSend(app, 'Large image');
  await app.session.waitForText('.response-body .response-empty', 'This image is too large to preview (16000 × 16000 pixels).');
  assert.deepEqual(await bodyView(app), {
    views: ['Plain', 'HTML', 'JSON', 'Image'],
    chosen: 'image',
    empty: 'This image is too large to preview (16000 × 16000 pixels).',
    images: 0,
  });
  // Two frames drawn with the text: whatever the view handed the engine
  // has been taken up by then.
  await app.roundTrip();
  await app.roundTrip();
  const large = memoryOf(web).rss;
  assert.ok(large - small < DECODED_MIB / 8, `the web process grew by ${(large - small).toFixed(0)} MiB from ${small.toFixed(0)} MiB`);
  await app.saveScreenshot('response-image-too-large.png');

  // Plain shows the body's bytes as text.
  await app.session.clickText('.response-body-views label', 'Plain');
  await waitFor('the body in Plain', async () => /^\uFFFDPNG/.test((await app.session.execute("return document.querySelector('.code-view .code-line')?.textContent ?? null;")) ?? ''));
});
