// The URL field marks each "{{name}}" of the URL on an overlay drawn under
// the input's own, transparent, text. An imported request may carry a URL
// of thousands of them: keys typed at its end, 10 ms apart with real key
// presses, are shown about as soon as the same keys typed into a bare
// <input> holding the same URL on a bare page of the same engine, and the
// overlay shows the URL as the input holds it, the references in view
// marked. (The engine's own input is the floor: it lays its whole text out
// and paints it again at every key, some 15 ms a key for each 10,000
// characters on a loaded machine, so that a URL this long is never typed
// as fast as a short one; the short URL's figure is printed beside.)

import assert from 'node:assert/strict';
import { e2e, run, useDisplay } from './harness.mjs';
import { reload, requestItem, seedProject, treeRow } from './steps.mjs';
import { PAINT_TIMER, burstLag } from './typingSteps.mjs';
import { waitFor } from './webdriver.mjs';

const display = useDisplay();
const id = (n) => `0190f300-0000-7000-8000-0000000000${String(n).padStart(2, '0')}`;

const MARKS = 20000;
const SHORT_URL = '{{baseUrl}}/orders?page={{$randomInt}}';
// Missing and known ($guid, a dynamic name) references in turn, as the
// overlay marks them.
const markOf = (i) => (i % 2 === 0 ? `{{v${i % 100}}}:missing` : '{{$guid}}:ok');
const LONG_URL = `{{baseUrl}}/${Array.from({ length: MARKS - 1 }, (_, i) => markOf(i).split(':')[0]).join('/')}`;
const BURST = { count: 20, gap: 10 };
const RATIO = 3;
const MARGIN_MS = 100;
// Bursts timed after one that lets the engine compile what typing there runs.
const TIMED = 2;

// What the field shows: whether the overlay's text is the end of the
// input's and stands where the input lays those characters out (the
// overlay may leave out, as a gap, what lies far from the view), whether it
// is scrolled as the input is, and the marks in the field's view with their
// states.
const SHOWN = `
  const field = document.querySelector('.url-field-input');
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
  const view = overlay.getBoundingClientRect();
  const inView = Array.from(overlay.querySelectorAll('mark')).filter((m) => {
    const r = m.getBoundingClientRect();
    return r.right > view.left && r.left < view.right;
  });
  return {
    end: field.value.endsWith(drawn),
    placed: Math.abs(first.getBoundingClientRect().left - origin - expected) <= 1,
    // The input scrolls a pixel further, for its caret at the end.
    scrolled: Math.abs(overlay.scrollLeft - field.scrollLeft) <= 1,
    marks: inView.map((m) => m.textContent + ':' + m.dataset.state),
  };`;

// Bursts of keys at the end of the text of the field the keyboard is in:
// what the field shows before them (SHOWN, in the app's page) and each
// one's lag behind its last key, in ms; bursts go on while `more` says so.
async function burstsAtEnd(app, bursts, { more = () => false, shown = 'return null;' } = {}) {
  const { env } = await app.focusWindow();
  await run('xdotool', ['key', 'End'], { env });
  await waitFor('the caret at the end', () => app.session.execute('const f = document.activeElement; return f.selectionStart === f.value.length;'));
  await app.roundTrip();
  const before = await app.session.execute(shown);
  await app.session.executeAsync(PAINT_TIMER, 'url');
  const lags = [];
  for (let i = 0; i < bursts || more(lags); ++i) lags.push((await burstLag(app, env, { ...BURST, first: i * BURST.count })).lag);
  return { before, lags: lags.slice(1) };
}

async function urlOf(app, row) {
  await (await treeRow(app, row)).click();
  await app.clickWithMouse(await app.session.waitForElement('.url-field-input'));
  await waitFor('the keyboard in the URL', () => app.session.execute("return document.activeElement?.matches('.url-field-input') ?? false;"));
}

e2e('keys typed at the end of a URL of 20,000 variable marks are shown about as soon as in a bare input of the same URL, the marks in view drawn', display, async (app) => {
  await app.status();
  await seedProject(app, 'Shop', [{ ...requestItem(id(1), 'Short'), url: SHORT_URL }, { ...requestItem(id(2), 'Marked'), url: LONG_URL }]);
  await reload(app);
  await urlOf(app, 'GET Short');
  // The floor: a bare page with one input of the URL field's width and font.
  const { width, font } = await app.session.execute("const f = document.activeElement; return { width: f.offsetWidth, font: getComputedStyle(f).font };");
  await app.session.execute(
    `const [url, width, font] = arguments;
     document.open();
     document.write('<!doctype html><meta charset=utf-8><input id=floor spellcheck=false autocomplete=off>');
     document.close();
     const input = document.getElementById('floor');
     input.style.width = width + 'px';
     input.style.font = font;
     input.value = url;
     return null;`,
    LONG_URL,
    width,
    font,
  );
  await app.clickWithMouse(await app.session.waitForElement('#floor'));
  await waitFor('the keyboard in the bare input', () => app.session.execute("return document.activeElement?.id === 'floor';"));
  const { lags: floor } = await burstsAtEnd(app, 1 + TIMED);
  const allowed = RATIO * Math.max(...floor) + MARGIN_MS;

  await reload(app);
  await urlOf(app, 'GET Short');
  const { before: shortShown, lags: short } = await burstsAtEnd(app, 1 + TIMED, { shown: SHOWN });
  await urlOf(app, 'GET Marked');
  // A page held up for a moment by another process gets as many bursts again.
  const more = (lags) => lags.length < 1 + 2 * TIMED && Math.min(...lags.slice(1)) > allowed;
  const { before: markedShown, lags: marked } = await burstsAtEnd(app, 1 + TIMED, { more, shown: SHOWN });
  const typedShown = await app.session.execute(SHOWN);
  const ms = (lags) => lags.map((l) => l.toFixed(0)).join(', ');
  const figures = `URL of ${MARKS} marks (${LONG_URL.length} characters) ${ms(marked)} ms behind the last key, the same URL in a bare input ${ms(floor)} ms, a short URL ${ms(short)} ms`;
  console.log(figures);
  assert.ok(Math.min(...marked) <= allowed, `20 keys into a URL of ${MARKS} marks shown within ${RATIO}× the bare input's and ${MARGIN_MS} ms: ${figures}`);

  assert.deepEqual(shortShown, { end: true, placed: true, scrolled: true, marks: ['{{baseUrl}}:missing', '{{$randomInt}}:ok'] }, 'the short URL shown whole, every mark drawn');
  for (const [when, shown] of [['before the keys', markedShown], ['after them', typedShown]]) {
    assert.deepEqual([shown.end, shown.placed, shown.scrolled], [true, true, true], `${when}, the overlay shows the end of the long URL where the input has it, scrolled as the input is`);
  }
  assert.deepEqual(markedShown.marks.slice(-2), [markOf(MARKS - 3), markOf(MARKS - 2)], `the marks at the end of the long URL drawn: ${markedShown.marks.join(' ')}`);
  assert.ok(markedShown.marks.length >= 4, `the references in view marked: ${markedShown.marks.join(' ')}`);
  assert.deepEqual(typedShown.marks.slice(-1), [markOf(MARKS - 2)], `the last mark drawn before the keys typed: ${typedShown.marks.join(' ')}`);
  const typed = 'abcdefghijklmnopqrst'.repeat(1 + marked.length);
  assert.equal(await app.session.execute("return document.querySelector('.url-field-input').value.endsWith(arguments[0]);", typed), true, 'every key typed');
});
