// The checks a view of the real program passes in both palettes: axe-core
// (the lock file's version, run in the program's own engine) finds no
// serious or critical violation, and the layout probe finds no button, tab
// or list entry whose content spills out of its box and no text cut off
// without an ellipsis. Each view in each palette is kept as a screenshot.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { waitFor } from './webdriver.mjs';

const AXE = readFileSync(resolve(import.meta.dirname, '../web/node_modules/axe-core/axe.min.js'), 'utf8');

// Rules left out for an element, each for a reason that is no fault of the
// page: the palette's own tokens, which the design fixes as they are.
export const WAIVERS = [
  {
    rule: 'color-contrast',
    selector: 'button.primary',
    reason: 'white (--on-accent) on the accent colour (--accent), and the send shortcut at the 85 % the design sets',
  },
  { rule: 'color-contrast', selector: '.link-button, .import-choose', reason: 'text in the accent colour (--accent) on --bar' },
  { rule: 'color-contrast', selector: '.method-badge', reason: 'the method colours (--method-get and the others) on the sidebar and selected rows' },
  { rule: 'color-contrast', selector: '.status-badge, .example-status, .suite-status', reason: 'a status colour on its own status background (--status-2xx on --ok-bg and the others)' },
];

// Runs in the page: axe's violations of impact serious or critical, less
// the waived ones, as "rule: target (summary)" lines.
const AXE_RUN = `
  const waivers = args[0];
  const result = await window.axe.run(document, { resultTypes: ['violations'] });
  const lines = [];
  for (const v of result.violations) {
    if (v.impact !== 'serious' && v.impact !== 'critical') continue;
    for (const node of v.nodes) {
      const el = node.target.length === 1 ? document.querySelector(node.target[0]) : null;
      if (el && waivers.some((w) => w.rule === v.id && el.closest(w.selector))) continue;
      lines.push(v.id + ': ' + node.target.join(' ') + ' (' + (node.failureSummary || v.help).replace(/\\s+/g, ' ').trim() + ')');
    }
  }
  return lines;`;

// Runs in the page: for every piece of visible text, walks out through its
// ancestors. An ancestor that clips the text (overflow other than visible,
// not a scroller) must end it with an ellipsis on one line; a button, tab,
// tree row or list entry that does not clip must hold it. Text scrolled out
// of a scroller is left there, and so is the text of a field (the URL
// field draws its input's text over it, scrolled as the input is).
const PROBE = `
  const faults = [];
  const SKIP = 'select, option, optgroup, textarea, script, style, template, iframe, .visually-hidden, [hidden], .cm-gutters, .url-field-overlay';
  const BOX = 'button, [role="tab"], .tree-row, li';
  const name = (el) => el.tagName.toLowerCase() + (el.id ? '#' + el.id : '') + Array.from(el.classList, (c) => '.' + c).join('') +
    (el.getAttribute('aria-label') ? '[aria-label="' + el.getAttribute('aria-label') + '"]' : '');
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = node.data.trim();
    const parent = node.parentElement;
    if (!text || !parent || parent.closest(SKIP) || getComputedStyle(parent).visibility !== 'visible') continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    const r = range.getBoundingClientRect();
    if (r.width === 0 || r.height === 0) continue;
    let box = { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    for (let el = parent; el && el !== document.body && box; el = el.parentElement) {
      const style = getComputedStyle(el);
      if (style.display === 'contents' || style.display === 'inline') continue;
      const e = el.getBoundingClientRect();
      const wide = box.left < e.left - 1 || box.right > e.right + 1;
      const tall = box.top < e.top - 1 || box.bottom > e.bottom + 1;
      const clips = style.overflowX !== 'visible' || style.overflowY !== 'visible';
      if ((wide || tall) && !clips && el.matches(BOX)) {
        faults.push('content overflows its box: ' + name(el) + ' holds "' + text.slice(0, 60) + '"');
      }
      if ((wide || tall) && clips) {
        const scroller = /auto|scroll/.test(style.overflowX + ' ' + style.overflowY);
        if (!scroller && (tall || style.textOverflow !== 'ellipsis')) {
          faults.push('clipped without an ellipsis: ' + name(el) + ' cuts "' + text.slice(0, 60) + '"');
        }
        box = { left: Math.max(box.left, e.left), top: Math.max(box.top, e.top), right: Math.min(box.right, e.right), bottom: Math.min(box.bottom, e.bottom) };
        if (box.left >= box.right || box.top >= box.bottom) box = null;
      }
    }
  }
  return [...new Set(faults)];`;

// The palette is chosen from View › Theme, as a user does; the view is
// checked once the document shows it and has laid it out.
async function showTheme(app, theme) {
  await app.pickMenu(['View', 'Theme', theme === 'dark' ? 'Dark' : 'Light']);
  await waitFor(`the ${theme} palette`, () =>
    app.session.execute(
      "return document.documentElement.dataset.theme === arguments[0] && getComputedStyle(document.documentElement).colorScheme === arguments[0];",
      theme,
    ),
  );
  await app.session.executeAsync(`
    await document.fonts.ready;
    for (let i = 0; i < 2; ++i) await new Promise((r) => requestAnimationFrame(() => r()));`);
}

async function loadAxe(app) {
  const present = await app.session.execute("return typeof window.axe === 'object';");
  if (!present) await app.session.call('POST', '/execute/sync', { script: `${AXE}\nreturn null;`, args: [] });
}

// Both palettes of the view now shown; a failure names the view, the
// palette and every finding.
export async function checkView(app, view, { waivers = [] } = {}) {
  await loadAxe(app);
  const findings = [];
  for (const theme of ['dark', 'light']) {
    await showTheme(app, theme);
    const [violations, layout] = await Promise.all([
      app.session.executeAsync(AXE_RUN, [...WAIVERS, ...waivers]),
      app.session.execute(PROBE),
    ]);
    await app.saveScreenshot(`view-${view}-${theme}.png`);
    for (const line of [...violations, ...layout]) findings.push(`${theme}: ${line}`);
  }
  assert.deepEqual(findings, [], `${view}:\n${findings.join('\n')}`);
}
