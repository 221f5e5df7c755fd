// A second start on the data folder of a running program, as a second
// launch from a menu or a dock makes it: on the session bus it hands over
// to the running program, whose window comes to the front, and ends; where
// the running program is not on the bus (no bus, or the automation build)
// it ends with a message box and a line on standard error. Either way it
// never opens the store, and every save of the first program is kept. A
// start on another folder runs beside them.

import assert from 'node:assert/strict';
import { readdirSync, readlinkSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { freshDirs, launch, run, shownWindows, startProgram, startSessionBus, useDisplay } from './harness.mjs';
import { reload, requestItem, seedProject } from './steps.mjs';
import { waitFor } from './webdriver.mjs';

const display = useDisplay();
const ALREADY_RUNNING = 'Quorvane is already running with this data folder.';
const xEnv = () => ({ env: { ...process.env, DISPLAY: display() } });

let bus;
before(async () => {
  bus = await startSessionBus();
});
after(() => bus?.stop());

// The URLs of every request the store holds.
async function storedUrls(dirs) {
  const script = `
import json, sqlite3, sys
def urls(items):
    for i in items:
        yield from (urls(i['items']) if i['type'] == 'folder' else [i['url']])
rows = sqlite3.connect(sys.argv[1]).execute('SELECT doc FROM projects').fetchall()
print(json.dumps(sorted(u for (d,) in rows for u in urls(json.loads(d)['items']))))`;
  const { stdout } = await run('python3', ['-c', script, join(dirs.app, 'quorvane.db')]);
  return JSON.parse(stdout);
}

// What a user does: Ctrl+N, a URL, Ctrl+S; once the store has it.
async function saveNewRequest(app, url) {
  await app.pressKeys('ctrl+n');
  await waitFor('a new request with the keyboard in its URL field', () =>
    app.session.execute("const e = document.activeElement; return e?.matches('.request-line input[aria-label=\"URL\"]') && e.value === '';"),
  );
  await app.typeText(url);
  await waitFor('the URL typed', async () => (await app.session.execute("return document.activeElement?.value ?? null;")) === url);
  await app.pressKeys('ctrl+s');
  await waitFor(`${url} in the store`, async () => (await storedUrls(app.dirs)).includes(url));
}

// The files the process has open in a folder.
function openIn(pid, folder) {
  const open = [];
  for (const fd of readdirSync(`/proc/${pid}/fd`)) {
    try {
      const target = readlinkSync(`/proc/${pid}/fd/${fd}`);
      if (target.startsWith(folder)) open.push(target);
    } catch {
      // Closed meanwhile.
    }
  }
  return open;
}

const windowShown = (program) =>
  waitFor(`a window of process ${program.pid} on the screen`, async () => (await shownWindows(display(), program.pid))[0]);

const cases = [
  { name: 'without a session bus', env: (dirs) => ({ DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(dirs.base, 'no-bus')}` }) },
  { name: 'on a session bus the automation build keeps off', env: () => ({ DBUS_SESSION_BUS_ADDRESS: bus.address }) },
];

for (const c of cases) {
  test(`${c.name}, a second start on the folder says why it stops, and the first keeps every save`, async () => {
    const dirs = freshDirs('second-start-refused');
    const env = c.env(dirs);
    const first = await launch(display(), 'second-start-refused', { keepDirs: dirs, env });
    let second;
    try {
      await first.status();
      await seedProject(first, 'Shop', []);
      await reload(first);
      await saveNewRequest(first, 'https://example.test/first');

      second = startProgram(dirs, display(), env);
      const box = await windowShown(second);
      await waitFor('the message on standard error', () => second.stderr.split('\n').includes(ALREADY_RUNNING));
      assert.deepEqual(openIn(second.pid, dirs.app), [], 'the second program has nothing of the folder open');
      assert.deepEqual(await shownWindows(display(), second.pid), [box], 'the message box is its only window');
      await run('xdotool', ['windowfocus', '--sync', box, 'key', '--clearmodifiers', 'Return'], xEnv());
      assert.equal(await second.ended(), 1);

      await saveNewRequest(first, 'https://example.test/after');
    } finally {
      second?.stop();
      await first.quit();
    }
    assert.deepEqual(await storedUrls(dirs), ['https://example.test/after', 'https://example.test/first']);
    rmSync(dirs.base, { recursive: true, force: true });
  });
}

test('on a session bus, a second start on the folder hands over to the running program, and one on another folder starts beside it', async () => {
  const dirs = freshDirs('second-start-bus');
  const seeding = await launch(display(), 'second-start-bus', { keepDirs: dirs });
  try {
    await seeding.status();
    await seedProject(seeding, 'Shop', [{ ...requestItem('0190f000-0000-7000-8000-000000000001', 'Saved'), url: 'https://example.test/saved' }]);
  } finally {
    await seeding.quit();
  }

  const env = { DBUS_SESSION_BUS_ADDRESS: bus.address };
  const first = startProgram(dirs, display(), env);
  const elsewhere = freshDirs('second-start-elsewhere');
  let second;
  let beside;
  try {
    const window = await windowShown(first);
    // Out of sight, as behind other windows: there is no window manager
    // here to stack or minimise it.
    await run('xdotool', ['windowunmap', '--sync', window], xEnv());
    assert.deepEqual(await shownWindows(display(), first.pid), []);

    // Launched as a desktop launches it, with a startup notification id.
    const startupId = `quorvane-e2e-${process.pid}_TIME0`;
    second = startProgram(dirs, display(), { ...env, DESKTOP_STARTUP_ID: startupId });
    assert.equal(await second.ended(), 0);
    assert.doesNotMatch(second.stderr, /already running/);
    assert.equal(await windowShown(first), window, 'the running program’s window is back');
    await waitFor('the window to have the focus', async () => (await run('xdotool', ['getwindowfocus'], xEnv())).stdout.trim() === window);
    // The launch's id, which a window manager reads to let the window take
    // the focus, went with the hand-over.
    const { stdout } = await run('xprop', ['-id', window, '_NET_STARTUP_ID'], xEnv());
    assert.equal(stdout.trim(), `_NET_STARTUP_ID(UTF8_STRING) = "${startupId}"`);

    beside = startProgram(elsewhere, display(), env);
    const other = await windowShown(beside);
    assert.notEqual(other, window);
    await waitFor('its own store', () => openIn(beside.pid, elsewhere.app).some((f) => f.endsWith('/quorvane.db')));
    assert.equal(first.status, undefined, 'the first program still runs');
    assert.equal(beside.status, undefined);
  } finally {
    for (const program of [first, second, beside]) program?.stop();
  }
  assert.deepEqual(await storedUrls(dirs), ['https://example.test/saved']);
  for (const d of [dirs, elsewhere]) rmSync(d.base, { recursive: true, force: true });
});
