// What the end-to-end tests and the response viewer benchmark do with the
// response viewer: a press in the page, timed to the first frame drawn with
// what it brought on screen, and scrolling a list a view at a time.

import { waitFor } from './webdriver.mjs';

// In the page: presses the element of the first argument and records, in
// window.__frameAfter, the time of the first frame drawn after one that
// showed an element of the second which was not there before the press.
// window.__pressedAt is the time of the press.
const PRESS_AND_WATCH = `
  const [press, shown] = arguments;
  for (const old of document.querySelectorAll(shown)) old.dataset.seen = '';
  window.__frameAfter = undefined;
  const look = () =>
    requestAnimationFrame(() => {
      if (document.querySelector(shown + ':not([data-seen])')) requestAnimationFrame(() => (window.__frameAfter = performance.now()));
      else look();
    });
  look();
  window.__pressedAt = performance.now();
  document.querySelector(press).click();`;

async function pressAndWatch(app, press, shown, what, options) {
  await app.session.execute(PRESS_AND_WATCH, press, shown);
  return waitFor(what, () => app.session.execute('return window.__frameAfter === undefined ? null : [window.__pressedAt, window.__frameAfter];'), options);
}

// Sends the request of the open tab; resolves with the ms from Send and from
// the answer reaching the page ("quorvane:run-received") to the first frame
// after `shown` appeared.
export async function sendAndTime(app, shown, options) {
  await app.session.execute("performance.clearMarks('quorvane:run-received'); return null;");
  const [pressed, frame] = await pressAndWatch(app, '.send-button', shown, `${shown} after Send`, options);
  const received = await app.session.execute("return performance.getEntriesByName('quorvane:run-received', 'mark')[0]?.startTime ?? null;");
  return { fromSend: frame - pressed, fromAnswer: frame - received };
}

// Picks a section of the response viewer (its id: tests, console, ...); resolves with the ms
// from the press to the first frame after `shown` appeared.
export async function showSectionAndTime(app, section, shown, options) {
  const tab = `.response-viewer .tab-strip-list [role=tab][id$="-tab-${section}"]`;
  const [pressed, frame] = await pressAndWatch(app, tab, shown, `${shown} after the ${section} tab`, options);
  return frame - pressed;
}

// Scrolls the list of `selector` down by a view's height a frame at a time,
// `steps` times (back to the top at its end); resolves with the ms between
// one frame and the next, for each step.
export function scrollSteps(app, selector, steps) {
  return app.session.executeAsync(
    `const [selector, steps] = args;
     const list = document.querySelector(selector);
     const frame = () => new Promise((r) => requestAnimationFrame(r));
     const times = [];
     list.scrollTop = 0;
     let last = await frame();
     for (let i = 0; i < steps; ++i) {
       list.scrollTop = list.scrollTop + list.clientHeight >= list.scrollHeight ? 0 : list.scrollTop + list.clientHeight;
       const now = await frame();
       times.push(now - last);
       last = now;
     }
     return times;`,
    selector,
    steps,
  );
}
