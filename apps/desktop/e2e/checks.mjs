// The checks a view of the real program passes in both palettes: axe-core
// (the lock file's version, run in the program's own engine) finds no
// serious or critical violation, and the layout probe finds no button, tab
// or list entry whose content spills out of its box, no text cut off
// without an ellipsis, no check box or radio button that touches the text
// or control beside it, no button that touches a button beside it, no
// text field whose text touches its border, no focus ring over another
// control, no column heads that read as one, no tab cut short beside room
// its row leaves at its end, and no alert that starts with a small letter.
// Each view in each palette is kept as a screenshot.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { waitFor } from './webdriver.mjs';

const AXE = readFileSync(resolve(import.meta.dirname, '../web/node_modules/axe-core/axe.min.js'), 'utf8');

// Rules left out for an element, each for a reason that is no fault of the
// page: the palette's own tokens, which the design fixes as they are. With
// `colours` a contrast is left out only between exactly those two tokens
// (text, background), so that any other text of the element is checked.
export const WAIVERS = [
  {
    rule: 'color-contrast',
    selector: 'button.primary',
    colours: ['--on-accent', '--accent'],
    reason: 'white (--on-accent) on the accent colour (--accent)',
  },
  { rule: 'color-contrast', selector: '.link-button, .import-choose', colours: ['--accent', '--bar'], reason: 'text in the accent colour (--accent) on a bar (--bar)' },
  { rule: 'color-contrast', selector: '.link-button', colours: ['--accent', '--bg'], reason: 'text in the accent colour (--accent) on the window (--bg)' },
  { rule: 'color-contrast', selector: '.method-badge', colours: ['--method-get', '--sidebar'], reason: 'the GET method colour (--method-get) on the sidebar (--sidebar)' },
  { rule: 'color-contrast', selector: '.method-badge', colours: ['--method-get', '--selected'], reason: 'the GET method colour (--method-get) on a selected row (--selected)' },
  { rule: 'color-contrast', selector: '.status-badge', colours: ['--status-2xx', '--status-bg-2xx'], reason: 'the 2xx status colour on its own background (--status-2xx on --status-bg-2xx)' },
];

// In the page: `tokenColour('--danger')` is the colour a design token now
// resolves to, as getComputedStyle writes colours.
export const TOKEN_COLOUR = `
  const tokenColour = (token) => {
    const probe = document.body.appendChild(document.createElement('i'));
    probe.style.color = 'var(' + token + ')';
    const colour = getComputedStyle(probe).color;
    probe.remove();
    return colour;
  };`;

// Runs in the page: axe's violations of impact serious or critical, less
// the waived ones, as "rule: target (summary)" lines.
const AXE_RUN = `${TOKEN_COLOUR}
  const waivers = args[0];
  const hex = (token) => '#' + tokenColour(token).match(/\\d+/g).slice(0, 3).map((c) => Number(c).toString(16).padStart(2, '0')).join('');
  const colours = (node) => {
    const data = [...node.any, ...node.all, ...node.none].find((c) => c.data && c.data.fgColor)?.data;
    return data ? [data.fgColor, data.bgColor] : null;
  };
  const waived = (w, v, node, el) =>
    w.rule === v.id && el.closest(w.selector) && (!w.colours || JSON.stringify(colours(node)) === JSON.stringify(w.colours.map(hex)));
  const result = await window.axe.run(document, { resultTypes: ['violations'] });
  const lines = [];
  for (const v of result.violations) {
    if (v.impact !== 'serious' && v.impact !== 'critical') continue;
    for (const node of v.nodes) {
      const el = node.target.length === 1 ? document.querySelector(node.target[0]) : null;
      if (el && waivers.some((w) => waived(w, v, node, el))) continue;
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
  // A check box or radio button stands apart from what shares its line
  // beside it, its label's text or a control of the same cell, by at least
  // the smallest spacing (--space-1): the engine's own 2px margin reads as
  // touching. So does a button from a button beside it (tabs, which stand
  // side by side as one strip, left out).
  const GAP = 4;
  const BUTTON = 'button:not([role="tab"])';
  const beside = (n) => {
    if (n.nodeType === Node.TEXT_NODE) {
      // The text's own glyphs: a blank before it is spacing too.
      const start = n.data.search(/\\S/);
      if (start < 0) return null;
      const range = document.createRange();
      range.setStart(n, start);
      range.setEnd(n, n.data.trimEnd().length);
      const rects = Array.from(range.getClientRects());
      return rects.length === 0 ? null : { rects, text: n.data.trim() };
    }
    if (n.nodeType !== Node.ELEMENT_NODE || n.matches(SKIP)) return null;
    const r = n.getBoundingClientRect();
    return r.width === 0 || r.height === 0 ? null : { rects: [r], text: n.textContent.trim() || name(n) };
  };
  for (const box of document.querySelectorAll('input[type="checkbox"], input[type="radio"], ' + BUTTON)) {
    const style = getComputedStyle(box);
    if (box.closest(SKIP) || style.visibility !== 'visible' || Number(style.opacity) === 0) continue;
    const r = box.getBoundingClientRect();
    if (r.width === 0 || r.height === 0) continue;
    for (const after of [true, false]) {
      let found = null;
      let node = null;
      for (let n = after ? box.nextSibling : box.previousSibling; n && !found; n = after ? n.nextSibling : n.previousSibling) {
        found = beside(n);
        node = n;
      }
      if (!found || (box.matches(BUTTON) && !node.matches?.(BUTTON))) continue;
      const near = after ? found.rects[0] : found.rects[found.rects.length - 1];
      if (Math.min(near.bottom, r.bottom) - Math.max(near.top, r.top) <= 0) continue;
      const gap = after ? near.left - r.right : r.left - near.right;
      if (gap < GAP) faults.push('touches what is beside it (' + Math.round(gap) + 'px): ' + name(box) + ' and "' + found.text.slice(0, 60) + '"');
    }
  }
  // A text field's text stands off its border at either end by the same
  // least spacing: the engine's own 1px of padding reads as touching. A
  // field without a border of its own is drawn inside a box that keeps the
  // distance (the tree's filter). Selects are left out: the engine draws
  // their text inside room of its own.
  for (const field of document.querySelectorAll('input:not([type="checkbox"]):not([type="radio"]):not([type="file"]), textarea')) {
    const style = getComputedStyle(field);
    if (field.closest('.visually-hidden, [hidden]') || style.visibility !== 'visible' || field.getClientRects().length === 0) continue;
    if (style.borderLeftStyle === 'none' || parseFloat(style.borderLeftWidth) === 0) continue;
    const inset = Math.min(parseFloat(style.paddingLeft) + parseFloat(style.textIndent), parseFloat(style.paddingRight));
    const label = field.labels?.[0]?.textContent.trim();
    if (inset < GAP) faults.push('text touches its border (' + Math.round(inset) + 'px): ' + name(field) + (label ? ' labelled "' + label + '"' : ''));
  }
  // A control's focus ring (the 2px outline 1px off its edge of
  // :focus-visible) stays clear of the controls around it: a ring drawn
  // over a neighbour reads as both being focused. Tabs of a strip, which
  // stand side by side as one, and the rows of one list, each against the
  // next, are left out; under an open sheet only the sheet's own count.
  const RING = 3;
  const CONTROL = 'button:not([role="tab"]), input:not([type="checkbox"]):not([type="radio"]):not([type="hidden"]), select, textarea';
  const rowOf = (el) => el.closest('li, [role="treeitem"]');
  // The part of an element its clipping boxes leave in view (a row scrolled
  // out of its list stands nowhere).
  const shownRect = (el) => {
    const r = el.getBoundingClientRect();
    let box = { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    for (let a = el.parentElement; a && a !== document.body; a = a.parentElement) {
      const s = getComputedStyle(a);
      if (s.overflowX === 'visible' && s.overflowY === 'visible') continue;
      const c = a.getBoundingClientRect();
      box = { left: Math.max(box.left, c.left), top: Math.max(box.top, c.top), right: Math.min(box.right, c.right), bottom: Math.min(box.bottom, c.bottom) };
    }
    return box;
  };
  const controls = [];
  for (const el of (document.querySelector('dialog[open]') ?? document).querySelectorAll(CONTROL)) {
    const style = getComputedStyle(el);
    if (el.closest(SKIP) || style.visibility !== 'visible' || Number(style.opacity) === 0) continue;
    const r = shownRect(el);
    if (r.right - r.left > 0 && r.bottom - r.top > 0) controls.push([el, r]);
  }
  for (const [el, r] of controls) {
    for (const [other, o] of controls) {
      if (other === el || other.contains(el) || el.contains(other)) continue;
      const [row, otherRow] = [rowOf(el), rowOf(other)];
      if (row && otherRow && row !== otherRow && row.parentElement === otherRow.parentElement) continue;
      const x = Math.min(r.right + RING, o.right) - Math.max(r.left - RING, o.left);
      const y = Math.min(r.bottom + RING, o.bottom) - Math.max(r.top - RING, o.top);
      if (x > 0.5 && y > 0.5) faults.push('its focus ring touches what is beside it: ' + name(el) + ' and ' + name(other));
    }
  }
  // A table's column heads read apart, not as one phrase ("On Key"): each
  // head's text stands at least the spacing of --space-2 from the next.
  const HEADS = 8;
  const textBox = (el) => {
    const range = document.createRange();
    range.selectNodeContents(el);
    return range.getBoundingClientRect();
  };
  for (const row of document.querySelectorAll('thead tr')) {
    if (row.closest(SKIP) || getComputedStyle(row).visibility !== 'visible') continue;
    const heads = Array.from(row.children).filter((c) => c.textContent.trim() !== '').map((c) => [c, textBox(c)]);
    for (let i = 1; i < heads.length; ++i) {
      const gap = heads[i][1].left - heads[i - 1][1].right;
      if (heads[i][1].width > 0 && gap < HEADS) faults.push('column heads read as one (' + Math.round(gap) + 'px): "' + heads[i - 1][0].textContent.trim() + '" and "' + heads[i][0].textContent.trim() + '"');
    }
  }
  // A row of tabs whose tab is cut short has no room left at its end
  // where the cut part would fit (a tab at its widest is cut by design).
  for (const row of document.querySelectorAll('*')) {
    const style = getComputedStyle(row);
    if (!/flex/.test(style.display) || !/^row/.test(style.flexDirection) || style.overflowX === 'visible' || row.closest(SKIP)) continue;
    const items = Array.from(row.children).filter((c) => getComputedStyle(c).visibility === 'visible' && c.getClientRects().length > 0);
    if (items.length === 0) continue;
    const room = row.getBoundingClientRect().left + row.clientLeft + row.clientWidth - Math.max(...items.map((c) => c.getBoundingClientRect().right));
    for (const item of items) {
      const most = getComputedStyle(item).maxWidth;
      const widest = most.endsWith('%') ? (parseFloat(most) / 100) * row.clientWidth : parseFloat(most);
      if (item.getBoundingClientRect().width >= widest - 0.5) continue;
      for (const cut of item.querySelectorAll('*')) {
        const lacks = cut.scrollWidth - cut.clientWidth;
        if (lacks > 0 && getComputedStyle(cut).textOverflow === 'ellipsis' && room >= lacks) {
          faults.push('cut while its row has room (' + Math.round(room) + 'px for ' + lacks + 'px): ' + name(item) + ' holds "' + cut.textContent.slice(0, 60) + '"');
        }
      }
    }
  }
  // A message the core wrote in lower case reads as a sentence where it
  // stands alone as an alert: its first letter is drawn as a capital.
  for (const alert of document.querySelectorAll('[role="alert"]')) {
    const style = getComputedStyle(alert);
    const text = alert.textContent.trim();
    if (alert.closest(SKIP) || style.visibility !== 'visible' || alert.getClientRects().length === 0 || !/^\\p{Ll}/u.test(text)) continue;
    if (getComputedStyle(alert, '::first-letter').textTransform !== 'uppercase' || style.display === 'inline') faults.push('an alert starts with a small letter: "' + text.slice(0, 60) + '"');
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
