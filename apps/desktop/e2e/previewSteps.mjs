// How the window answers while the response viewer shows an answer, as
// steps for the end-to-end tests and the benchmark of heavy answers: the
// requests for the test server's heavy pages beside a harmless one, a
// script's round trip into the page, the frames the page draws, and how
// soon a real click on "Plain" shows the plain body.

import { memoryOf, run, webProcesses } from './harness.mjs';
import { requestItem, treeRow } from './steps.mjs';
import { waitFor } from './webdriver.mjs';

const id = (n) => `0190e000-0000-7000-8000-0000000000${String(n).padStart(2, '0')}`;

// The small page, the heavy ones, the deep page's harmless twin (as long,
// on one line as long, laid out at once) and the page naming images.
export function previewRequests(host) {
  const request = (n, name, path) => ({ ...requestItem(id(n), name), url: `${host}${path}` });
  return {
    harmless: request(1, 'Small page', '/html'),
    blur: request(2, 'Spinning blur', '/spinning-blur'),
    svg: request(3, 'Turbulent SVG', '/turbulent-svg'),
    deep: request(4, 'Deep page', '/deep-divs'),
    flat: request(5, 'Flat page', '/deep-divs?flat=1'),
    images: request(6, 'Remote images', '/remote-images'),
    // One rectangle used 10^6 times through six levels of groups (1.6 KB),
    // as an image and inline in a page, and its one-level twin.
    icon: request(7, 'Small SVG', '/use-bomb?levels=1'),
    bomb: request(8, 'SVG bomb', '/use-bomb'),
    inlineBomb: request(9, 'Inline SVG bomb', '/use-bomb?html=1'),
    // Six images of 16384 × 16384 px, each decoding to 1 GiB, all in view.
    six: request(10, 'Six images', '/six-images'),
  };
}

// Opens the request of that tree row and presses Send.
export async function pressSend(app, name) {
  await (await treeRow(app, `GET ${name}`)).click();
  await app.session.waitForElement(`[role=tab][aria-selected="true"][aria-label="GET ${name}"]`);
  await app.session.execute('performance.clearMarks("quorvane:run-received"); return null;');
  await (await app.session.waitForElement('.send-button:not([disabled])')).click();
}

const ANSWERED = "performance.getEntriesByName('quorvane:run-received').length > 0 && !!document.querySelector('.response-summary')";

// Sends the request of that tree row and waits for its answer.
export async function sendFromTree(app, name) {
  await pressSend(app, name);
  await waitFor(`the answer of ${name}`, () => app.session.execute(`return ${ANSWERED};`));
}

// The answer's view on screen: the preview's first picture (a preview in
// the page itself counts at once), the image with its caption, or the
// text saying that the process drawing it stopped.
export const SHOWN = '.response-preview:not([aria-busy=true]), .response-image figcaption, .response-body .drawing-stopped';

// Sends the request of that tree row and takes round trips one after
// another from the press on Send until its answer's view is shown: the
// milliseconds to the view, and the round trips meanwhile.
export async function sendAndShow(app, name, { timeoutMs = 180000 } = {}) {
  await pressSend(app, name);
  const start = Date.now();
  const trips = [];
  for (;;) {
    const t = performance.now();
    const shown = await app.session.execute(`return ${ANSWERED} && !!document.querySelector('${SHOWN}');`);
    trips.push(performance.now() - t);
    if (shown) return { ms: Date.now() - start, trips };
    if (Date.now() - start > timeoutMs) throw new Error(`timed out waiting for the view of ${name}`);
  }
}

// Milliseconds of `count` script round trips into the page, one after
// another.
export async function roundTrips(app, count) {
  const times = [];
  for (let i = 0; i < count; ++i) {
    const start = performance.now();
    await app.session.execute('return null;');
    times.push(performance.now() - start);
  }
  return times;
}

export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

// The frames the page draws in `ms` milliseconds.
export function framesIn(app, ms) {
  return app.session.executeAsync(
    `let frames = 0;
     const end = performance.now() + args[0];
     await new Promise((done) => {
       const tick = () => { frames += 1; if (performance.now() >= end) done(); else requestAnimationFrame(tick); };
       requestAnimationFrame(tick);
     });
     return frames;`,
    ms,
  );
}

// A real click on the body view "Plain": milliseconds from the press on
// the X server to the first frame with the plain body in the page.
export async function clickPlain(app) {
  const label = await app.session.findByText('.response-body-views label', 'Plain');
  const { x, y, env } = await app.screenPoint(label, { x: 20 });
  await app.session.execute(`
    window.__plainShown = null;
    const seen = new MutationObserver(() => {
      if (!document.querySelector('.response-body .code-view')) return;
      seen.disconnect();
      requestAnimationFrame(() => { window.__plainShown = Date.now(); });
    });
    seen.observe(document.body, { childList: true, subtree: true });
    return null;`);
  // Without --sync: it waits for a move, and the pointer may already stand
  // there (the last click on "Plain"). The X server takes the move before
  // the press that follows it.
  await run('xdotool', ['mousemove', String(x), String(y)], { env });
  const pressed = Date.now();
  await run('xdotool', ['click', '1'], { env });
  const shown = await waitFor('the plain body', () => app.session.execute('return window.__plainShown;'), { timeoutMs: 180000 });
  return shown - pressed;
}

// Runs `work` while every web process of the program is read every 20 ms:
// its result, and the peak resident memory of each process in MiB. A
// process that passes `killAtMiB` is ended at once, so that no document
// runs away with the machine's memory (on a build without a bound, say),
// and the work is given up with an error that names it.
export async function whileWatched(app, work, { killAtMiB = 2048 } = {}) {
  const peaks = new Map();
  const killed = [];
  let ranAway;
  const runaway = new Promise((_, reject) => {
    ranAway = reject;
  });
  runaway.catch(() => {});
  const read = () => {
    for (const pid of webProcesses(app.pid)) {
      let memory;
      try {
        memory = memoryOf(pid);
      } catch {
        continue;
      }
      // A process that has ended has no memory to read.
      if (!Number.isFinite(memory.hwm)) continue;
      peaks.set(pid, Math.max(peaks.get(pid) ?? 0, memory.hwm));
      if (memory.rss > killAtMiB) {
        killed.push(pid);
        try {
          process.kill(pid, 'SIGKILL');
        } catch {
          // Gone meanwhile.
        }
        ranAway(new Error(`the web process ${pid} passed ${killAtMiB} MiB and was ended`));
      }
    }
  };
  read();
  const timer = setInterval(read, 20);
  try {
    const working = work();
    working.catch(() => {});
    return { result: await Promise.race([working, runaway]), peaks, killed };
  } finally {
    clearInterval(timer);
    read();
  }
}
