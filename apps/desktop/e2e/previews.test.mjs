// What an answer shows cannot hold the window, in the real program with
// answers from the loopback test server: while a page of blurred layers
// turning every 10 ms, an SVG image moving under noise and blur, or 1 MiB
// of nested <div> is shown, a script's round trip into the page and a
// click on "Plain" take about what they take beside a harmless answer.
// Images by address in the HTML preview and in a rendered description
// are fetched only once the user asks (the server's log tells), and a page
// whose web process ended says so once after the window loads it again.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { after, before } from 'node:test';
import { e2e, memoryOf, PRODUCT, startTestServer, useDisplay, webProcesses } from './harness.mjs';
import { checkView } from './checks.mjs';
import { clickPlain, median, previewRequests, roundTrips, sendAndShow, sendFromTree, whileWatched } from './previewSteps.mjs';
import { press } from './requestSteps.mjs';
import { reload, seedProject, treeRow } from './steps.mjs';
import { Session, waitFor } from './webdriver.mjs';

const display = useDisplay();
let server;
before(async () => {
  server = await startTestServer();
});
after(() => server?.stop());

// The ways of naming an image (or a style sheet or font) by address that
// the server was asked for, from the pages' /png?from=<way>.
async function fetched() {
  const list = await (await fetch(`${server.url}/_requests`)).json();
  return list.filter((r) => r.target.startsWith('/png?from=')).map((r) => new URL(r.target, server.url).searchParams.get('from'));
}

const PAGE_STOPPED = 'The window was reloaded because its page stopped. Unsaved changes in open tabs were lost.';
const HELD = 'Images from other servers are not shown.';
const heldLine = (app) => app.session.execute("return document.querySelector('.images-held .hint')?.textContent ?? null;");

// A response within three times the harmless one's, and 50 ms.
const within = (hostile, harmless) => hostile <= 3 * harmless + 50;

e2e('while a heavy answer is shown, the window answers as it does beside a harmless one', display, async (app) => {
  await app.status();
  const r = previewRequests(server.url);
  await seedProject(app, 'Heavy', [r.harmless, r.flat, r.blur, r.svg, r.deep]);
  await reload(app);
  // The longest round trip from Send until the view is shown and over the
  // seven after it, the usual one once it is shown, and a real click on
  // "Plain" (to the first frame of the plain body). A document laid out in
  // the page holds one of those round trips for as long as that takes.
  const measure = async (request) => {
    const drawing = await sendAndShow(app, request.name);
    const after = await roundTrips(app, 7);
    return { drawn: drawing.ms, longest: Math.max(...drawing.trips, ...after), shown: median(after), click: await clickPlain(app) };
  };
  const small = await measure(r.harmless);
  // The deep page's twin, as long and on one line as long: its answer
  // takes as long to reach the page and its plain body as long to show.
  const flat = await measure(r.flat);
  for (const [request, harmless] of [
    [r.blur, small],
    [r.svg, small],
    [r.deep, flat],
  ]) {
    const heavy = await measure(request);
    const figures = JSON.stringify({ heavy, small, harmless });
    assert.ok(within(heavy.longest, harmless.longest), `${request.name}: the longest round trip, ${figures}`);
    assert.ok(within(heavy.shown, small.shown), `${request.name}: a round trip while it is shown, ${figures}`);
    assert.ok(within(heavy.click, harmless.click), `${request.name}: the click on Plain, ${figures}`);
  }
  // A page still being drawn gives way to the next one shown.
  await sendFromTree(app, r.deep.name);
  const next = await sendAndShow(app, r.harmless.name);
  assert.ok(within(next.ms, small.drawn), `the small page after the deep one: ${JSON.stringify({ next: next.ms, small })}`);
});

e2e('images by address in the HTML preview are fetched only once the user asks; a data image shows at once', display, async (app) => {
  await app.status();
  const r = previewRequests(server.url);
  // Where the page asks for connections opened ahead, which no request
  // follows: only this server sees them.
  let ahead = 0;
  const listener = createServer((socket) => {
    ahead += 1;
    socket.destroy();
  });
  await new Promise((listening) => listener.listen(0, '127.0.0.1', listening));
  try {
    const images = { ...r.images, url: `${r.images.url}?preconnect=http://127.0.0.1:${listener.address().port}/` };
    await seedProject(app, 'Images', [r.harmless, images]);
    await reload(app);
    // A page that names no image by address says nothing of images.
    await sendAndShow(app, r.harmless.name);
    assert.equal(await heldLine(app), null);

    await sendAndShow(app, r.images.name);
    await waitFor('the line on held images', async () => (await heldLine(app)) === HELD);
    // The data image is in the picture: red at the page's top left corner.
    // The picture shown may be giving way to one drawn for the box's new
    // height (the line above it took some): read the one that has loaded.
    const pixel = await waitFor('a picture of the page loaded', () => app.session.executeAsync(`
      const image = document.querySelector('.response-preview img');
      if (!image || !image.complete || image.naturalWidth === 0) return null;
      const canvas = document.createElement('canvas');
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return Array.from(context.getImageData(20, 20, 1, 1).data.slice(0, 3));`));
    assert.deepEqual(pixel, [255, 0, 0]);
    await checkView(app, 'preview-images-held');
    // Nothing reached a server meanwhile, not even a connection.
    assert.deepEqual([await fetched(), ahead], [[], 0]);

    await press(app, '.images-held button', 'Show images');
    await waitFor('the images fetched and the connection opened ahead', async () => (await fetched()).includes('img') && ahead > 0);
    assert.equal(await heldLine(app), null);
    // Images only: no style sheet, import or font by address, as before.
    assert.deepEqual((await fetched()).filter((way) => ['stylesheet', 'import', 'font'].includes(way)), []);
  } finally {
    listener.close();
  }
});

e2e('images by address in a rendered description are fetched only once the user asks', display, async (app) => {
  await app.status();
  const r = previewRequests(server.url);
  const described = (request, description) => ({ ...request, description });
  await seedProject(app, 'Docs', [
    described(r.harmless, 'No pictures here, only **text**.'),
    described(r.images, `The logo: ![logo](${server.url}/png?from=markdown)`),
  ]);
  await reload(app);
  const preview = async (name) => {
    await (await treeRow(app, `GET ${name}`)).click();
    await app.session.waitForElement(`[role=tab][aria-selected="true"][aria-label="GET ${name}"]`);
    await press(app, '.request-sections [role="tab"]', 'Docs');
    await press(app, '.md-tabs [role="tab"]', 'Preview');
    await app.session.waitForElement('.md-rendered');
  };
  await preview(r.harmless.name);
  assert.equal(await heldLine(app), null);

  await preview(r.images.name);
  await waitFor('the line on held images', async () => (await heldLine(app)) === HELD);
  assert.equal(await app.session.execute("return document.querySelector('.md-rendered img').hasAttribute('src');"), false);
  assert.equal((await fetched()).includes('markdown'), false);
  await checkView(app, 'description-images-held');
  await press(app, '.images-held button', 'Show images');
  await waitFor('the image fetched', async () => (await fetched()).includes('markdown'));
  assert.equal(await heldLine(app), null);
});


const STOPPED = 'the process drawing the document stopped';
// The most a drawing process takes before it is ended.
const BOUND_MIB = 1536;

// What was watched: no process ran away, and the drawing processes'
// peak (every web process but the page's).
function drawingPeak({ peaks, killed }, page, what) {
  assert.deepEqual(killed, [], `${what}: a web process passed 2 GiB, ${JSON.stringify([...peaks])}`);
  return Math.max(0, ...[...peaks].filter(([pid]) => pid !== page).map(([, peak]) => peak));
}

const stoppedIn = (app, css) => app.session.execute('return document.querySelector(arguments[0])?.textContent ?? null;', `${css} .drawing-stopped`);

// From the press on Send until the view is shown (the picture, or the
// text in its place) and over seven round trips after it: the longest
// round trip into the page, and the drawing processes' peak.
async function answer(app, page, request, { timeoutMs } = {}) {
  const watched = await whileWatched(app, async () => {
    const shown = await sendAndShow(app, request.name, { timeoutMs });
    return Math.max(...shown.trips, ...(await roundTrips(app, 7)));
  });
  return { longest: watched.result, drawing: drawingPeak(watched, page, request.name) };
}

// The request's description after "Show images", from the click until
// the icon has loaded and `stopped` texts stand in the place of images,
// and over seven round trips after: the same, the page's memory, and two
// pixels of the icon as drawn (its rectangle at the top left corner, and
// clear where it draws nothing).
async function showDescribed(app, page, request, stopped) {
  await press(app, '.request-sections [role="tab"]', 'Docs');
  await press(app, '.md-tabs [role="tab"]', 'Preview');
  await app.session.waitForElement('.md-rendered');
  const drawn = `return Array.from(document.querySelectorAll('.md-rendered img'), (i) => i.complete && i.naturalWidth > 0).filter(Boolean).length === 1 && document.querySelectorAll('.md-rendered .drawing-stopped').length === ${stopped};`;
  const watched = await whileWatched(app, async () => {
    await press(app, '.images-held button', 'Show images');
    const trips = [];
    const start = Date.now();
    for (;;) {
      const t = performance.now();
      const finished = await app.session.execute(drawn);
      trips.push(performance.now() - t);
      if (finished) return Math.max(...trips, ...(await roundTrips(app, 7)));
      if (Date.now() - start > 180000) throw new Error(`the images of ${request.name} were not drawn`);
    }
  });
  const pixels = await app.session.execute(`
    const image = Array.from(document.querySelectorAll('.md-rendered img')).find((i) => i.complete && i.naturalWidth > 0);
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    // An image from another server would not be read.
    try {
      return [Array.from(context.getImageData(5, 5, 1, 1).data), Array.from(context.getImageData(300, 200, 1, 1).data)];
    } catch {
      return null;
    }`);
  return { longest: watched.result, drawing: drawingPeak(watched, page, request.name), page: memoryOf(page).rss, pixels };
}
const ICON_PIXELS = [[0x33, 0x66, 0xcc, 255], [0, 0, 0, 0]];

e2e('an SVG whose uses multiply is ended at the drawing bound, as an answer and in a description, and the window goes on', display, async (app) => {
  await app.status();
  const r = previewRequests(server.url);
  // Each request's description shows its own SVG and, the bomb's, the icon after it.
  const icon = { ...r.icon, description: `An icon: ![icon](${r.icon.url})` };
  const bomb = { ...r.bomb, description: `A bomb: ![bomb](${r.bomb.url}) and an icon: ![icon](${r.icon.url})` };
  await seedProject(app, 'Uses', [icon, bomb]);
  await reload(app);
  // No preview drawn yet: the one web process is the page's.
  const [page] = webProcesses(app.pid);
  const iconAnswer = await answer(app, page, r.icon);
  await app.session.waitForText('.response-image figcaption', '400 × 300 px');
  const pageBefore = memoryOf(page).rss;
  const iconDescribed = await showDescribed(app, page, r.icon, 0);

  const bombAnswer = await answer(app, page, r.bomb);
  let figures = JSON.stringify({ bombAnswer, iconAnswer });
  assert.equal(await stoppedIn(app, '.response-body'), STOPPED, figures);
  assert.ok(bombAnswer.drawing <= BOUND_MIB, `the drawing process's peak, ${figures}`);
  assert.ok(within(bombAnswer.longest, iconAnswer.longest), `the longest round trip, ${figures}`);

  const bombDescribed = await showDescribed(app, page, r.bomb, 1);
  figures = JSON.stringify({ bombDescribed, iconDescribed, pageBefore });
  assert.equal(await stoppedIn(app, '.md-rendered'), STOPPED, figures);
  assert.deepEqual([iconDescribed.pixels, bombDescribed.pixels], [ICON_PIXELS, ICON_PIXELS], `the icon alone and after the bomb, ${figures}`);
  assert.ok(bombDescribed.drawing <= BOUND_MIB, `the drawing process's peak, ${figures}`);
  assert.ok(within(bombDescribed.longest, iconDescribed.longest), `the longest round trip while a description's images are drawn, ${figures}`);
  assert.ok(bombDescribed.page - pageBefore < 100, `the page's process grew, ${figures}`);
  await checkView(app, 'drawing-stopped');

  // The next answer is drawn.
  await answer(app, page, r.icon);
  await app.session.waitForText('.response-image figcaption', '400 × 300 px');
});

e2e('six images that decode past the drawing bound: the page says its process stopped and draws no more on resize; a description draws the image after them', display, async (app) => {
  await app.status();
  const r = previewRequests(server.url);
  // In the description, the six in an SVG image, and the icon after it.
  const six = { ...r.six, description: `Six: ![six](${r.six.url}?svg=1) and an icon: ![icon](${r.icon.url})` };
  await seedProject(app, 'Six', [r.harmless, six]);
  await reload(app);
  const [page] = webProcesses(app.pid);
  const small = await answer(app, page, r.harmless);
  // The images are decoded as the picture is taken, after the document is
  // measured.
  const big = await answer(app, page, r.six, { timeoutMs: 60000 });
  const figures = JSON.stringify({ big, small });
  assert.equal(await stoppedIn(app, '.response-body'), STOPPED, figures);
  assert.ok(big.drawing <= BOUND_MIB, `the drawing process's peak, ${figures}`);
  assert.ok(big.longest <= 3 * small.longest + 100, `the longest round trip within 3× the small page's and 100 ms, ${figures}`);

  // A new size of the view asks for no drawing: no process is started,
  // and it still says so.
  const before = webProcesses(app.pid);
  const resized = await whileWatched(app, async () => {
    for (const [width, height] of [[1000, 700], [1200, 800]]) {
      await app.session.setWindowRect({ width, height });
      await waitFor(`the page at ${width} px`, () => app.session.execute('return window.innerWidth === arguments[0];', width));
      // The box's observer has run once a frame is drawn at that size, and
      // whatever it asked of the shell is answered before this round trip.
      await app.roundTrip();
      await app.roundTrip();
    }
  });
  assert.deepEqual(webProcesses(app.pid).filter((pid) => !before.includes(pid)), [], `a process started after the resize, ${JSON.stringify([...resized.peaks])}`);
  assert.equal(drawingPeak(resized, page, 'the resize'), 0);
  assert.equal(await stoppedIn(app, '.response-body'), STOPPED);

  // In the description the six stop their own process; the icon after
  // them is drawn in a new one.
  const described = await showDescribed(app, page, r.six, 1);
  assert.equal(await stoppedIn(app, '.md-rendered'), STOPPED, JSON.stringify(described));
  assert.deepEqual(described.pixels, ICON_PIXELS, `the icon after the six, ${JSON.stringify(described)}`);
  assert.ok(described.drawing <= BOUND_MIB, `the drawing process's peak, ${JSON.stringify(described)}`);
});

// The driver ends its session when the page's process dies (at the next
// call it gets); a new one reaches the same program through its inspector
// server.
async function attachAgain(app) {
  await waitFor('the session to end', () =>
    app.session.execute('return null;').then(
      () => false,
      (error) => /invalid session id/.test(error.message),
    ),
  );
  const environ = readFileSync(`/proc/${app.pid}/environ`, 'utf8').split('\0');
  const address = environ.find((e) => e.startsWith('WEBKIT_INSPECTOR_SERVER=')).split('=')[1];
  app.session = await Session.create(app.session.base, { browserName: PRODUCT, 'webkitgtk:browserOptions': { targetAddress: address } });
}

const alerts = (app) => app.session.execute("return Array.from(document.querySelectorAll('.shell-status [role=alert]'), (a) => a.firstChild.textContent);");

e2e('a page whose web process ended is loaded again and says so, once', display, async (app) => {
  await app.status();
  // A page loaded again for no such reason says nothing.
  await reload(app);
  assert.deepEqual(await alerts(app), []);
  // No preview has been drawn: the one web process is the page's.
  const [page, ...others] = webProcesses(app.pid);
  assert.deepEqual(others, [], 'one web process');
  process.kill(page, 'SIGKILL');
  await waitFor('a new web process', () => webProcesses(app.pid).some((pid) => pid !== page));
  await attachAgain(app);
  await waitFor('the notice', async () => (await alerts(app)).includes(PAGE_STOPPED));
  await checkView(app, 'page-stopped-notice');
  await reload(app);
  assert.deepEqual(await alerts(app), []);
  // A session the driver did not start leaves the program running when it
  // ends; the harness ends it with the driver.
}, { checkClose: false });
