// Keys as a fast typist types them, on the X keyboard, and the page kept
// busy by the first of them, as on a loaded machine: the keys behind it
// wait in the engine while a click, in a queue of its own, goes ahead of
// them. Steps for the end-to-end tests of what a press does with the keys
// typed before it.

import { run } from './harness.mjs';

// The page is kept busy by the first key for arguments[0] ms;
// `window.__keys` gathers the keys the page has seen since.
const BUSY_AT_FIRST_KEY = `
  const busyMs = arguments[0];
  window.__keys = [];
  let busy = true;
  const onKey = (e) => {
    window.__keys.push(e.key);
    if (!busy) return;
    busy = false;
    const end = performance.now() + busyMs;
    while (performance.now() < end);
  };
  if (window.__onKey) window.removeEventListener('keydown', window.__onKey, true);
  window.__onKey = onKey;
  window.addEventListener('keydown', onKey, true);
  return null;`;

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
};
export function keysOf(text) {
  return Array.from(text, (c) => {
    if (/^[A-Za-z0-9]$/.test(c)) return c;
    if (SYMBOLS[c] === undefined) throw new Error(`no key named for ${JSON.stringify(c)}`);
    return SYMBOLS[c];
  });
}

// Keys at `delay` ms each into the field the keyboard is in, the page busy
// from the first of them for longer than they take, and at once a real
// click on `target`.
export async function typeThenClick(app, keys, target, { delay = 4, busyMs = 300 } = {}) {
  const { x, y, env } = await app.screenPoint(target);
  await app.session.execute(BUSY_AT_FIRST_KEY, busyMs);
  await run('xdotool', ['key', '--delay', String(delay), ...keys], { env });
  await run('xdotool', ['mousemove', '--sync', String(x), String(y), 'click', '1'], { env });
  return env;
}
