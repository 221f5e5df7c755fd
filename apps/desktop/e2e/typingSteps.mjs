// Keys as a fast typist types them, on the X keyboard, and the page kept
// busy by the first of them, as on a loaded machine: the keys behind it
// wait in the engine while a click, in a queue of its own, goes ahead of
// them. Steps for the end-to-end tests of what a press does with the keys
// typed before it.

import { mainThreadRunMs, run } from './harness.mjs';
import { waitFor } from './webdriver.mjs';

// The page is kept busy by key arguments[1] (0: the first) for
// arguments[0] ms; `window.__keys` gathers the keys the page has seen
// since.
const BUSY_AT_KEY = `
  const [busyMs, at] = arguments;
  window.__keys = [];
  let busy = true;
  const onKey = (e) => {
    window.__keys.push(e.key);
    if (!busy || window.__keys.length <= at) return;
    busy = false;
    const end = performance.now() + busyMs;
    while (performance.now() < end);
  };
  if (window.__onKey) window.removeEventListener('keydown', window.__onKey, true);
  window.__onKey = onKey;
  window.addEventListener('keydown', onKey, true);
  return null;`;

// From now on the page is kept busy by key `busyAt` (0: the first) for
// `busyMs`, and `window.__keys` gathers the keys it sees.
export function holdAtKey(app, { busyMs = 300, busyAt = 0 } = {}) {
  return app.session.execute(BUSY_AT_KEY, busyMs, busyAt);
}

// The keys that type `text`, by the names of their symbols, for one
// `xdotool key`: `xdotool type` sends a line break as the Linefeed key, not
// Return, and the engine types a line break for that only at times (on a
// loaded machine the page got a bare "\n" key that typed nothing).
const SYMBOLS = {
  ' ': 'space',
  '.': 'period',
  '\n': 'Return',
  ':': 'colon',
  '/': 'slash',
  '?': 'question',
  '=': 'equal',
  '-': 'minus',
  '@': 'at',
  '*': 'asterisk',
  '"': 'quotedbl',
  ',': 'comma',
  '{': 'braceleft',
  '}': 'braceright',
  '[': 'bracketleft',
  ']': 'bracketright',
};
export function keysOf(text) {
  return Array.from(text, (c) => {
    if (/^[A-Za-z0-9]$/.test(c)) return c;
    if (SYMBOLS[c] === undefined) throw new Error(`no key named for ${JSON.stringify(c)}`);
    return SYMBOLS[c];
  });
}

// Keys at `delay` ms each into the field the keyboard is in, the page busy
// from the first of them (or from key `busyAt`, counting every key event
// the page sees, Shift's too) for `busyMs` (longer than the keys after it
// take, so that the click overtakes them), and a real click on `target`
// (an element, or its point on the screen as `App.screenPoint` gives it)
// `pauseMs` after the last key, then the xdotool steps `then` (keys in a
// menu the click opened, say). The keys, the pause, the pointer's move
// onto the target, the click and the steps after are one xdotool call,
// timed by it alone.
export async function typeThenClick(app, keys, target, { delay = 4, busyMs = 300, busyAt = 0, pauseMs = 0, then = [] } = {}) {
  const point = target.env ? target : await app.screenPoint(target);
  const move = await app.moveTo(point);
  await holdAtKey(app, { busyMs, busyAt });
  const pause = pauseMs > 0 ? ['sleep', String(pauseMs / 1000)] : [];
  await run('xdotool', ['key', '--delay', String(delay), ...keys, ...pause, ...move, 'click', '1', ...then], { env: point.env });
  return point.env;
}

// Once the page has seen every key typed before: a Control key pressed
// now (a key no text uses) comes to the page after all of them.
export async function typedKeysIn(app, env) {
  const seen = await app.session.execute("return window.__keys.filter((k) => k === 'Control').length;");
  await run('xdotool', ['key', 'Control_L'], { env });
  await waitFor('the keys typed before', () => app.session.execute("return window.__keys.filter((k) => k === 'Control').length > arguments[0];", seen));
}

// In the page: every key typed is timed to the first frame that shows the
// field holding `base` + (keys so far) characters, or, given the `typed`
// text, holding at its start the text it held before followed by the
// typed text so far (a code editor puts a closing quote or brace in beside
// an opening one, and steps over the closing one typed after); `kind`
// says where the text is read: the first line of a code editor
// (`editor`), the first line of the bare page's editable block
// (`editable`), the line of the focused code editor of one line, typed at
// its end (`lineEnd`: the editor draws only the part of a long line
// around its view, so the keys are counted after the end it drew before
// them), or the field with the focus. One listener per page serves
// each measurement in turn; a measurement that ends leaves nothing running
// behind it (a frame loop left waiting for a field no longer typed in
// would slow every later key).
export const PAINT_TIMER = `
  const [kind, typed] = args;
  const text = kind === 'editor'
    ? () => document.querySelector('.cm-content .cm-line')?.textContent ?? ''
    : kind === 'editable'
      ? () => document.querySelector('#floor-editable > div')?.textContent ?? ''
      : kind === 'lineEnd'
        ? () => document.activeElement?.querySelector('.cm-line')?.textContent ?? ''
        : () => document.activeElement?.value ?? '';
  const before = text();
  // The end of the long line drawn before the keys.
  const end = before.slice(-40);
  const after = (now) => {
    const at = now.lastIndexOf(end);
    return at < 0 ? -1 : now.length - at - end.length;
  };
  // Where each count of the typed characters ends, worked out once:
  // the check runs for every key waiting at every frame.
  const ends = [];
  for (const c of typed ?? '') ends.push((ends.at(-1) ?? 0) + c.length);
  const shows = kind === 'lineEnd'
    ? (count) => after(text()) >= count
    : typed === undefined
    ? (count) => text().length >= before.length + count
    : (count) => {
        const now = text();
        return now.startsWith(before) && now.startsWith(typed.slice(0, ends[count - 1]), before.length);
      };
  const bench = { base: before.length, keys: [], stamps: [], painted: [], shows };
  window.__bench = bench;
  if (!window.__benchListening) {
    window.__benchListening = true;
    // Each channel is closed once used: in this engine every message
    // channel left open makes every later message of the page, the
    // program's own among them (its scheduler's), cost more, so that
    // after a few hundred keys the instrument itself held up the page.
    const afterPaint = (done) => requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        channel.port1.close();
        done();
      };
      channel.port2.postMessage(0);
    });
    document.addEventListener('keydown', (event) => {
      const b = window.__bench;
      if (event.key.length !== 1 || !b) return;
      const index = b.keys.length;
      b.keys.push(performance.now());
      b.stamps.push(event.timeStamp);
      const look = () => afterPaint(() => {
        if (window.__bench !== b) return;
        if (b.shows(index + 1)) b.painted[index] = performance.now();
        else look();
      });
      look();
    }, true);
  }
  return bench.base;`;

// Waits for the first `count` keys timed by PAINT_TIMER to be painted.
export const keysPainted = (app, count) =>
  waitFor(`key ${count} painted`, () =>
    app.session.execute('const b = window.__bench; for (let i = 0; i < arguments[0]; ++i) if (b.painted[i] === undefined) return false; return true;', count),
  );

// The timings so far of PAINT_TIMER: each key's arrival, its event time
// (the X server's stamp) and its paint.
export const paintTimes = (app) => app.session.execute('const { keys, stamps, painted } = window.__bench; return { keys, stamps, painted };');

export const letters = (count) => Array.from({ length: count }, (_, i) => 'abcdefghijklmnopqrstuvwxyz'[i % 26]);

// A burst of `count` letters (or the `keys` given) about `gap` ms apart
// into the field the keyboard is in, after the `first` keys PAINT_TIMER has
// timed already there: how long after the last key came in it was painted.
// A page still busy with earlier keys takes the last one up late, so its
// coming in is the first key's arrival (the page is idle then) plus the
// distance between the two keys' event times, which the X server stamps
// (the event times themselves are on another clock than the page's). One
// xdotool call presses the keys one after another; its `key` command
// spaces them by the delay plus about 1 ms of its own, so it is given 1 ms
// less. Given the page's web process (`page`), also the time its main
// thread ran, per key, from the first key to the last one's paint.
export async function burstLag(app, env, { count = 80, gap = 9, first = 0, page, keys = letters(count) } = {}) {
  const ranBefore = page === undefined ? 0 : mainThreadRunMs(page);
  await run('xdotool', ['key', '--delay', String(gap - 1), ...keys], { env });
  await keysPainted(app, first + keys.length);
  const ran = page === undefined ? NaN : mainThreadRunMs(page) - ranBefore;
  const { keys: came, stamps, painted } = await paintTimes(app);
  const last = first + keys.length - 1;
  const span = stamps[last] - stamps[first];
  return { lag: painted[last] - (came[first] + span), span, perKeyMs: ran / keys.length };
}
