// The URL field marks each "{{name}}" of the URL, known or missing. An
// imported request may carry a URL of thousands of them: keys typed at its
// end, 10 ms apart with real key presses, are shown about as soon as the
// same keys typed at the end of a short URL (the engine's own input lays
// its whole text out at every key, so a URL this long is edited in a code
// editor of one line that lays out and marks the part around its view),
// the references in view marked and every key kept. Keys typed into the
// long URL right before a click on Send, or ended by Enter, are sent with
// it, every one, as from a short URL.

import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { e2e, run, startTestServer, useDisplay } from './harness.mjs';
import { invoke } from './requestSteps.mjs';
import { reload, requestItem, seedProject, treeRow } from './steps.mjs';
import { PAINT_TIMER, burstLag, holdAtKey, keysOf, letters, typeThenClick, typedKeysIn } from './typingSteps.mjs';
import { waitFor } from './webdriver.mjs';

const display = useDisplay();

let server;
before(async () => {
  server = await startTestServer();
});
after(() => server?.stop());

const id = (n) => `0190f300-0000-7000-8000-0000000000${String(n).padStart(2, '0')}`;
const URL_FIELD = '[aria-label="URL"]';

const MARKS = 20000;
const SHORT_URL = '{{baseUrl}}/orders?page={{$randomInt}}';
// Missing and known ($guid, a dynamic name) references in turn, as the
// field marks them.
const markOf = (i) => (i % 2 === 0 ? `{{v${i % 100}}}:missing` : '{{$guid}}:ok');
const LONG_URL = `{{baseUrl}}/${Array.from({ length: MARKS - 1 }, (_, i) => markOf(i).split(':')[0]).join('/')}`;
const BURST = { count: 20, gap: 10 };
const RATIO = 3;
const MARGIN_MS = 100;
// Bursts timed after one that lets the engine compile what typing there runs.
const TIMED = 2;
// The characters at the end of the text drawn that tell where it ends.
const TAIL = 40;

// Whether the caret stands at the very end of the field the keyboard is
// in: the end of an input's value, or of a code editor's line.
const CARET_AT_END = `
  const field = document.activeElement;
  if (field instanceof HTMLInputElement) return field.selectionStart === field.value.length && field.selectionEnd === field.value.length;
  const selection = getSelection();
  if (!selection.isCollapsed || !field.contains(selection.focusNode)) return false;
  const after = document.createRange();
  after.selectNodeContents(field.querySelector('.cm-line'));
  after.setStart(selection.focusNode, selection.focusOffset);
  return after.toString() === '';`;

// What the URL field shows: the end of the text it draws, the marks in its
// view with their states, and for the input, whether its overlay draws the
// input's text where the input lays it out and is scrolled as the input is.
const SHOWN = `
  const [tail] = arguments;
  const box = document.querySelector('.url-field').getBoundingClientRect();
  const marks = Array.from(document.querySelectorAll('.url-field mark'))
    .filter((m) => {
      const r = m.getBoundingClientRect();
      return r.right > box.left && r.left < box.right;
    })
    .map((m) => m.textContent + ':' + m.dataset.state);
  const field = document.querySelector('.url-field-input');
  if (!field) return { kind: 'editor', marks, end: document.querySelector('.url-field .cm-line').textContent.slice(-tail) };
  const overlay = document.querySelector('.url-field-overlay');
  const drawn = overlay.textContent;
  const start = field.value.length - drawn.length;
  const probe = document.body.appendChild(document.createElement('span'));
  probe.style.cssText = 'position: absolute; visibility: hidden; white-space: pre; font: ' + getComputedStyle(field).font;
  probe.textContent = field.value.slice(0, start);
  const expected = probe.getBoundingClientRect().width;
  probe.remove();
  const style = getComputedStyle(overlay);
  const origin = overlay.getBoundingClientRect().left + overlay.clientLeft + parseFloat(style.paddingLeft) - overlay.scrollLeft;
  const first = Array.from(overlay.children).find((e) => e.textContent !== '');
  return {
    kind: 'input',
    marks,
    end: field.value.endsWith(drawn) ? drawn.slice(-tail) : null,
    placed: Math.abs(first.getBoundingClientRect().left - origin - expected) <= 1,
    // The input scrolls a pixel further, for its caret at the end.
    scrolled: Math.abs(overlay.scrollLeft - field.scrollLeft) <= 1,
  };`;

// Bursts of keys at the end of the text of the field the keyboard is in:
// what the field shows before them and each one's lag behind its last
// key, in ms; bursts go on while `more` says so.
async function burstsAtEnd(app, bursts, { more = () => false } = {}) {
  const { env } = await app.focusWindow();
  await run('xdotool', ['key', 'End'], { env });
  await waitFor('the caret at the end', () => app.session.execute(CARET_AT_END));
  await app.roundTrip();
  const before = await app.session.execute(SHOWN, TAIL);
  const kind = before.kind === 'input' ? 'url' : 'lineEnd';
  await app.session.executeAsync(PAINT_TIMER, kind);
  const lags = [];
  for (let i = 0; i < bursts || more(lags); ++i) lags.push((await burstLag(app, env, { ...BURST, first: i * BURST.count })).lag);
  return { before, lags: lags.slice(1) };
}

// A click on the field as drawn: a code editor's text reaches far past it.
const clickUrl = async (app) => app.clickWithMouse(await app.session.waitForElement('.url-field'));

async function urlOf(app, row) {
  await (await treeRow(app, row)).click();
  await clickUrl(app);
  await waitFor('the keyboard in the URL', () => app.session.execute('return document.activeElement?.matches(arguments[0]) ?? false;', URL_FIELD));
}

e2e('keys typed at the end of a URL of 20,000 variable marks are shown about as soon as at the end of a short URL, the marks in view drawn and every key kept', display, async (app) => {
  await app.status();
  const projectId = await seedProject(app, 'Shop', [{ ...requestItem(id(1), 'Short'), url: SHORT_URL }, { ...requestItem(id(2), 'Marked'), url: LONG_URL }]);
  await reload(app);
  await urlOf(app, 'GET Short');
  const { before: shortShown, lags: short } = await burstsAtEnd(app, 1 + TIMED);
  const allowed = RATIO * Math.max(...short) + MARGIN_MS;
  await urlOf(app, 'GET Marked');
  // A page held up for a moment by another process gets as many bursts again.
  const more = (lags) => lags.length < 1 + 2 * TIMED && Math.min(...lags.slice(1)) > allowed;
  const { before: markedShown, lags: marked } = await burstsAtEnd(app, 1 + TIMED, { more });
  const typed = letters(BURST.count).join('').repeat(1 + marked.length);
  const typedShown = await app.session.execute(SHOWN, TAIL);
  const ms = (lags) => lags.map((l) => l.toFixed(0)).join(', ');
  const figures = `URL of ${MARKS} marks (${LONG_URL.length} characters) ${ms(marked)} ms behind the last key, a short URL ${ms(short)} ms`;
  console.log(figures);
  assert.ok(Math.min(...marked) <= allowed, `20 keys into a URL of ${MARKS} marks shown within ${RATIO}× the short URL's and ${MARGIN_MS} ms: ${figures}`);

  assert.deepEqual(shortShown, { kind: 'input', marks: ['{{baseUrl}}:missing', '{{$randomInt}}:ok'], end: SHORT_URL, placed: true, scrolled: true }, 'the short URL shown whole, every mark drawn');
  assert.equal(markedShown.end, LONG_URL.slice(-TAIL), 'the end of the long URL drawn');
  assert.deepEqual(markedShown.marks.slice(-2), [markOf(MARKS - 3), markOf(MARKS - 2)], `the marks at the end of the long URL drawn: ${markedShown.marks.join(' ')}`);
  assert.ok(markedShown.marks.length >= 4, `the references in view marked: ${markedShown.marks.join(' ')}`);
  assert.equal(typedShown.end, `${LONG_URL}${typed}`.slice(-TAIL), 'the keys drawn at its end');
  // The caret a word back, before the keys typed, and the view with it.
  const { env } = await app.focusWindow();
  await run('xdotool', ['key', 'ctrl+Left'], { env });
  const backShown = await waitFor('the last mark in view', async () => {
    const shown = await app.session.execute(SHOWN, TAIL);
    return shown.marks.length > 0 ? shown : null;
  });
  assert.deepEqual(backShown.marks.slice(-1), [markOf(MARKS - 2)], `the last mark drawn before the keys typed: ${backShown.marks.join(' ')}`);

  await run('xdotool', ['key', 'ctrl+s'], { env });
  const saved = await waitFor('the long URL saved', async () => {
    const url = (await invoke(app, 'get_project', { id: projectId })).items[1].url;
    return url !== LONG_URL ? url : null;
  });
  assert.ok(saved === `${LONG_URL}${typed}`, `every key typed kept: the URL saved ends with ${JSON.stringify(saved.slice(-TAIL))}`);
});

const received = async () => (await fetch(`${server.url}/_requests`)).json();
const TRIES = 4;
const HOLD_MS = 300;

// Keys typed at the end of a short URL and of one of some 5,000 characters,
// then at once a click on Send (the page held from the first key every
// other try, so that the click reaches it ahead of the keys) or Enter as
// the next key: each send carries every key.
e2e('keys typed into a long URL right before a click on Send, or ended by Enter, are sent with it', display, async (app) => {
  const path = '/json?';
  const short = `${server.url}${path}page=1`;
  const long = `${server.url}${path}pad=${'0123456789'.repeat(500)}`;
  await app.status();
  await seedProject(app, 'Shop', [{ ...requestItem(id(3), 'Short'), url: short }, { ...requestItem(id(4), 'Long'), url: long }]);
  await reload(app);
  const wrong = [];
  for (const [row, url] of [
    ['GET Short', short],
    ['GET Long', long],
  ]) {
    await urlOf(app, row);
    const { env } = await app.focusWindow();
    const kind = await app.session.execute('return document.activeElement.tagName;');
    let sent = url;
    for (let i = 0; i < 2 * TRIES; ++i) {
      await run('xdotool', ['key', 'End'], { env });
      await waitFor('the caret at the end', () => app.session.execute(CARET_AT_END));
      const keys = `-k${i}-typedFast${i}`;
      const count = (await received()).length;
      const byEnter = i >= TRIES;
      if (byEnter) {
        await holdAtKey(app, { busyMs: 0 });
        await run('xdotool', ['key', '--delay', '4', ...keysOf(keys), 'Return'], { env });
      }
      else await typeThenClick(app, keysOf(keys), await app.session.waitForElement('.send-button:not([disabled])'), { delay: 4, busyMs: i % 2 === 1 ? HOLD_MS : 0 });
      sent += keys;
      const request = await waitFor(`send ${i + 1} at the server`, async () => {
        const now = await received();
        return now.length > count ? now[count] : null;
      });
      const target = decodeURIComponent(request.target);
      if (target !== sent.slice(server.url.length)) wrong.push({ row, kind, try: i, byEnter, sentEnd: target.slice(-30), typedEnd: sent.slice(-30) });
      await app.session.waitForElement('.send-button:not([disabled])');
      await typedKeysIn(app, env);
      await clickUrl(app);
    }
  }
  assert.deepEqual(wrong, [], 'every send carried every key typed before it');
});
