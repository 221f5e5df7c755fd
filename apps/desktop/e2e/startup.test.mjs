// The program's start, its page and its window, as a user meets them.

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { test } from 'node:test';
import { e2e, freshDirs, launch, programEnv, PROGRAM, useDisplay } from './harness.mjs';
import { waitFor } from './webdriver.mjs';

const display = useDisplay();
const run = promisify(execFile);

async function userVersion(db) {
  const { stdout } = await run('python3', ['-c', 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("PRAGMA user_version").fetchone()[0])', db]);
  return Number(stdout.trim());
}

async function setUserVersion(db, version) {
  await run('python3', ['-c', `import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); c.execute("PRAGMA user_version = ${version}"); c.commit()`, db]);
}

e2e('a first start creates the store and shows app_info in the status bar', display, async (app) => {
  assert.equal(await app.status(), 'Quorvane 0.2.12 · linux');
  assert.deepEqual(app.session.capabilities.browserName, 'Quorvane');
  const rect = await app.session.windowRect();
  assert.deepEqual([rect.width, rect.height], [1200, 800]);
  assert.equal(await app.session.title(), 'Quorvane');
  assert.deepEqual(await app.session.execute('return [document.documentElement.dataset.platform, document.documentElement.dataset.vibrancy ?? null];'), [
    'linux',
    null,
  ]);
  const db = join(app.dirs.app, 'quorvane.db');
  assert.ok(existsSync(db), 'the data directory and its parents were created');
  assert.equal(await userVersion(db), 3);
  assert.ok(!existsSync(join(app.dirs.app, 'server.json')));
});

e2e('the page runs only its own script and reaches the network only through the core', display, async (app) => {
  await app.status();
  const outcome = await app.session.executeAsync(`
    const seen = { violations: [], inline: false, remote: false };
    document.addEventListener('securitypolicyviolation', (e) => seen.violations.push(e.violatedDirective));
    window.__probeInline = () => { seen.inline = true; };
    const inline = document.createElement('script');
    inline.textContent = 'window.__probeInline();';
    document.head.append(inline);
    const remote = document.createElement('script');
    remote.src = 'http://127.0.0.1:9/remote.js';
    remote.onload = () => { seen.remote = true; };
    document.head.append(remote);
    // An image from another server is drawn apart from the page, never
    // decoded by it.
    const image = new Image();
    image.onload = () => { seen.image = true; };
    image.src = 'http://127.0.0.1:9/image.png';
    seen.fetch = await fetch('http://127.0.0.1:9/').then(() => 'answered', () => 'refused');
    seen.unknown = await window.__QUORVANE__.invoke('App_info').then(() => 'resolved', (e) => e);
    seen.appInfo = await window.__QUORVANE__.invoke('app_info');
    // Until both refused scripts are reported, however long that takes.
    while (seen.violations.filter((v) => v === 'script-src-elem' || v === 'img-src').length < 3) await new Promise((r) => setTimeout(r, 20));
    return seen;
  `);
  assert.deepEqual(outcome.violations.filter((v) => v === 'script-src-elem' || v === 'img-src').sort(), ['img-src', 'script-src-elem', 'script-src-elem']);
  delete outcome.violations;
  assert.deepEqual(outcome, {
    inline: false,
    remote: false,
    fetch: 'refused',
    unknown: 'Command App_info not found',
    appInfo: { version: '0.2.12', platform: 'linux' },
  });
});

e2e('a route of the page and a document that took the window’s place both show the page', display, async (app) => {
  await app.status();
  await app.session.navigate('quorvane://localhost/some/route?x=1');
  assert.equal(await app.status(), 'Quorvane 0.2.12 · linux');
  assert.equal(await app.session.execute('return location.pathname;'), '/some/route');

  // A blob may show in a frame, never as the window's own document.
  const frame = await app.session.executeAsync(`
    const url = URL.createObjectURL(new Blob(['<p id="blob">blob</p>'], { type: 'text/html' }));
    const frame = document.createElement('iframe');
    frame.src = url;
    const loaded = new Promise((resolve) => (frame.onload = resolve));
    document.body.append(frame);
    await loaded;
    window.__blobUrl = url;
    return frame.contentDocument?.getElementById('blob') ? 'loaded' : 'empty';
  `);
  assert.equal(frame, 'loaded');
  await app.session.execute('setTimeout(() => { location.href = window.__blobUrl; }); return null;');
  const href = await waitFor('the page to come back', () =>
    app.session.execute("return window.__blobUrl === undefined && document.querySelector('.shell-status-info') ? location.href : null;").catch(() => null),
  );
  assert.equal(href, 'quorvane://localhost/');
});

e2e('the window cannot be made smaller than 900 × 560', display, async (app) => {
  await app.status();
  await app.session.setWindowRect({ width: 600, height: 400 });
  const rect = await waitFor('the window to settle', async () => {
    const r = await app.session.windowRect();
    return r.width !== 1200 ? r : null;
  });
  assert.deepEqual([rect.width, rect.height], [900, 560]);
});

test('local storage survives a restart', async () => {
  const dirs = freshDirs('storage');
  const first = await launch(display(), 'storage', { keepDirs: dirs });
  let before;
  try {
    await first.status();
    before = await first.session.execute("const b = localStorage.getItem('quorvane.layout'); localStorage.setItem('quorvane.layout', 'side'); return b;");
  } finally {
    await first.quit();
  }
  const second = await launch(display(), 'storage', { keepDirs: dirs });
  try {
    await second.status();
    assert.deepEqual([before, await second.session.execute("return localStorage.getItem('quorvane.layout');")], [null, 'side']);
  } finally {
    await second.close();
  }
});

test('the shipped program refuses to be driven', async () => {
  await assert.rejects(launch(display(), 'refused', { binary: PROGRAM }), /session not created/);
});

test('a store from a newer version stops the start with the setup message', async () => {
  const dirs = freshDirs('newer');
  mkdirSync(dirs.app, { recursive: true });
  const db = join(dirs.app, 'quorvane.db');
  await setUserVersion(db, 4);
  const outcome = await run(PROGRAM, [], { env: programEnv(dirs, display()), timeout: 60000 }).then(
    () => ({ code: 0, stderr: '' }),
    (error) => ({ code: error.code, stderr: error.stderr }),
  );
  assert.notEqual(outcome.code, 0);
  assert.match(
    outcome.stderr,
    /Failed to setup app: error encountered during setup hook: the database was created by a newer Quorvane \(schema 4, this version supports 3\)/,
  );
  assert.equal(await userVersion(db), 4);
});

test('without a display the start fails with the shell’s message', async () => {
  const env = programEnv(freshDirs('nodisplay'), '');
  delete env.DISPLAY;
  const outcome = await run(PROGRAM, [], { env, timeout: 60000 }).then(
    () => ({ code: 0, stderr: '' }),
    (error) => ({ code: error.code, stderr: error.stderr }),
  );
  assert.equal(outcome.code, 1);
  assert.match(outcome.stderr, /^failed to run the Quorvane desktop app: /);
});
