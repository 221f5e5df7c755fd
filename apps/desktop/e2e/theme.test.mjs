// The two palettes in the real engine: switching the theme changes what
// every colour token computes to, and each theme is kept as a screenshot.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { e2e, useDisplay } from './harness.mjs';
import { waitFor } from './webdriver.mjs';

const display = useDisplay();

// token: [light, dark]
const PALETTE = {
  '--bg': ['#fff', '#1c1c1e'],
  '--sidebar': ['#ececef', '#27272a'],
  '--bar': ['#f6f6f7', '#232326'],
  '--control': ['#fff', '#2e2e32'],
  '--field': ['#fff', '#18181a'],
  '--code': ['#fbfbfc', '#1a1a1c'],
  '--border': ['#e3e3e6', '#343438'],
  '--border-strong': ['#d2d2d7', '#46464b'],
  '--text': ['#1d1d1f', '#f0f0f2'],
  '--text-2': ['#5e5e66', '#a8a8ae'],
  '--gutter': ['#a1a1a8', '#6b6b72'],
  '--accent-fallback': ['#0a64d8', '#3b8cff'],
  '--on-accent': ['#fff', '#fff'],
  '--selected': ['#d6e4f8', '#1e3a5f'],
  '--hover': ['#e0e0e5', '#2f2f33'],
  '--segment-on': ['#fff', '#55555b'],
  '--folder': ['#3f78c9', '#8fb8f5'],
  '--var-ok-bg': ['#e3f4e8', '#17361f'],
  '--var-ok': ['#116329', '#56d364'],
  '--var-missing-bg': ['#fbe4e6', '#3d1a1c'],
  '--var-missing': ['#b91c28', '#ff7b72'],
  '--ok-bg': ['#dff3e4', '#173a22'],
  '--danger': ['#b91c28', '#ff7b72'],
  '--json-key': ['#0550ae', '#79c0ff'],
  '--json-string': ['#116329', '#7ee787'],
  '--json-number': ['#953800', '#ffa657'],
  '--method-get': ['#1a7f37', '#3fb950'],
  '--method-post': ['#9a4d00', '#f0883e'],
  '--method-put': ['#0a5bc4', '#58a6ff'],
  '--method-patch': ['#7443c9', '#bc8cff'],
  '--method-del': ['#b91c28', '#ff7b72'],
  '--method-head': ['#57606a', '#9da7b3'],
  '--method-opt': ['#146c73', '#39c5cf'],
  '--status-2xx': ['#1a7f37', '#3fb950'],
  '--status-3xx': ['#0a5bc4', '#58a6ff'],
  '--status-4xx': ['#9a4d00', '#f0883e'],
  '--status-5xx': ['#b91c28', '#ff7b72'],
  '--preview-bg': ['#fff', '#fff'],
  '--window-bg': ['#fff', '#1c1c1e'],
  '--sidebar-surface': ['#ececef', '#27272a'],
  '--status-bg-2xx': ['#dff3e4', '#173a22'],
};

function rgb(hex) {
  const full = hex.length === 4 ? hex.replace(/^#(.)(.)(.)$/, '#$1$1$2$2$3$3') : hex;
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(full.slice(i, i + 2), 16));
  return `rgb(${r}, ${g}, ${b})`;
}

const expected = (index) => Object.fromEntries(Object.entries(PALETTE).map(([token, pair]) => [token, rgb(pair[index])]));

// What each token computes to as a colour, with the root's color-scheme and
// the document's background.
function computed(app) {
  return app.session.execute(`
    const probe = document.body.appendChild(document.createElement('div'));
    const tokens = {};
    for (const token of args[0]) {
      probe.style.color = 'var(' + token + ')';
      tokens[token] = getComputedStyle(probe).color;
    }
    probe.remove();
    const root = getComputedStyle(document.documentElement);
    return { tokens, scheme: root.colorScheme, body: getComputedStyle(document.body).backgroundColor,
             theme: document.documentElement.dataset.theme };
  `.replace('args[0]', JSON.stringify(Object.keys(PALETTE))));
}

async function themeButton(app, label) {
  return app.session.waitForElement(`button[aria-label="${label}"]`);
}

function isPng(path) {
  return readFileSync(path).subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
}

e2e('the theme toggle switches every colour token between the two palettes', display, async (app) => {
  await app.status();
  const dark = await computed(app);
  assert.deepEqual([dark.theme, dark.scheme, dark.body], ['dark', 'dark', rgb('#1c1c1e')]);
  assert.deepEqual(dark.tokens, expected(1));
  assert.ok(isPng(await app.saveScreenshot('theme-dark.png')));

  await (await themeButton(app, 'Switch to light theme')).click();
  await themeButton(app, 'Switch to dark theme');
  const light = await computed(app);
  assert.deepEqual([light.theme, light.scheme, light.body], ['light', 'light', rgb('#fff')]);
  assert.deepEqual(light.tokens, expected(0));
  assert.equal(await app.session.execute("return localStorage.getItem('quorvane.theme');"), 'light');
  assert.ok(isPng(await app.saveScreenshot('theme-light.png')));
});

e2e('"system" follows the desktop’s appearance live, chosen from View › Theme', display, async (app) => {
  await app.status();
  await app.pickMenu(['View', 'Theme', 'Light']);
  await themeButton(app, 'Switch to dark theme');
  // Under "system" the window follows the desktop, which is light here.
  await app.pickMenu(['View', 'Theme', 'System']);
  const system = await waitFor('the system palette', async () => {
    const c = await computed(app);
    return c.theme === 'system' && c.body === rgb('#fff') ? c : null;
  });
  assert.deepEqual(system.tokens, expected(0));
  // The entry picked turns itself on; the page's menu set again after the
  // pick takes the mark off the others.
  const marks = async () => {
    const theme = (await app.appMenu()).find((m) => m.label === 'View').items.find((m) => m.label === 'Theme');
    return JSON.stringify(theme.items.map((i) => [i.label, i.checked]));
  };
  const want = JSON.stringify([
    ['System', true],
    ['Light', false],
    ['Dark', false],
  ]);
  await waitFor(`the marks ${want}`, async () => (await marks()) === want);
  // The desktop turning dark: the palette follows without a reload.
  await app.session.execute('window.__sameDocument = true; return null;');
  await app.shell('window.setTheme', { theme: 'dark' });
  const dark = await waitFor('the dark system palette', async () => {
    const c = await computed(app);
    return c.body === rgb('#1c1c1e') ? c : null;
  });
  assert.deepEqual([dark.theme, dark.tokens['--text']], ['system', rgb('#f0f0f2')]);
  assert.equal(await app.session.execute('return window.__sameDocument === true;'), true);
  assert.ok(isPng(await app.saveScreenshot('theme-system-dark.png')));
});
