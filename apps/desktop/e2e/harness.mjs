// Runs the real program in its own engine for one test: a virtual display
// per test file, and per test a fresh WebKitWebDriver whose environment
// points the program at fresh data, cache and config directories (the
// driver passes its environment on), so each test starts on a new SQLite
// file. Driver and display run in process groups of their own, ended whole.
//
//   QUORVANE_AUTOMATION   the automation build   (build/apps/desktop/native/main/quorvane-automation)
//   QUORVANE_PROGRAM      the shipped program    (build/apps/desktop/native/main/quorvane)
//   QUORVANE_E2E_ARTIFACTS screenshots            (build/e2e-artifacts)
//   QUORVANE_E2E_DISPLAY  an X display to watch the tests on instead of a virtual one
//   QUORVANE_TEST_SERVER  the loopback test server (build/tools/test_server/quorvane-test-server)
//   QUORVANE_CORE_HOST    the headless command host (build/tools/core-host/core-host)

import { spawn, execFile } from 'node:child_process';
import { mkdtempSync, mkdirSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { promisify } from 'node:util';
import { after, before, test } from 'node:test';
import { Session, waitFor } from './webdriver.mjs';

const root = resolve(import.meta.dirname, '../../..');
const build = process.env.BUILD_DIR ?? join(root, 'build');
export const AUTOMATION = process.env.QUORVANE_AUTOMATION ?? join(build, 'apps/desktop/native/main/quorvane-automation');
export const PROGRAM = process.env.QUORVANE_PROGRAM ?? join(build, 'apps/desktop/native/main/quorvane');
export const ARTIFACTS = process.env.QUORVANE_E2E_ARTIFACTS ?? join(build, 'e2e-artifacts');
export const TEST_SERVER = process.env.QUORVANE_TEST_SERVER ?? join(build, 'tools/test_server/quorvane-test-server');
export const CORE_HOST = process.env.QUORVANE_CORE_HOST ?? join(build, 'tools/core-host/core-host');
export const IDENTIFIER = 'com.quorvane.desktop';
export const PRODUCT = 'Quorvane';

const run = promisify(execFile);
// Every group started here, ended when this process ends however it ends.
const groups = new Set();

function endGroup(child) {
  groups.delete(child.pid);
  try {
    process.kill(-child.pid, 'SIGKILL');
  } catch {
    // Already gone.
  }
}

function startGroup(command, args, options) {
  const child = spawn(command, args, { ...options, detached: true });
  groups.add(child.pid);
  child.unref();
  return child;
}

process.on('exit', () => {
  for (const pid of groups) {
    try {
      process.kill(-pid, 'SIGKILL');
    } catch {
      // Already gone.
    }
  }
});
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) process.on(signal, () => process.exit(1));

// A virtual screen of 1280 × 1024, or the display to watch on. Its keys do
// not repeat: on a machine whose every core is busy a key's release can come
// late enough for the server to repeat the key, and one press becomes two.
export async function startDisplay() {
  if (process.env.QUORVANE_E2E_DISPLAY) return { display: process.env.QUORVANE_E2E_DISPLAY, stop() {} };
  const xvfb = startGroup('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp', '-r'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const display = await new Promise((resolveDisplay, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolveDisplay(`:${text.trim()}`);
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
  });
  xvfb.stdio[3].destroy();
  return { display, stop: () => endGroup(xvfb) };
}

let screen;

// Each test file gets its display once; tests in it run one after another.
export function useDisplay() {
  before(async () => {
    screen = await startDisplay();
  });
  after(() => screen?.stop());
  return () => screen.display;
}

function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

// Fresh XDG directories; the data directory does not exist yet, its parents
// neither, as on a first start.
export function freshDirs(name) {
  const base = mkdtempSync(join(tmpdir(), `quorvane-e2e-${name.replace(/\W+/g, '-').slice(0, 40)}-`));
  const dirs = {
    base,
    data: join(base, 'data', 'not', 'yet'),
    cache: join(base, 'cache'),
    config: join(base, 'config'),
  };
  dirs.app = join(dirs.data, IDENTIFIER);
  return dirs;
}

// `extra`: more of the program's environment (a session bus, say).
export function programEnv(dirs, display, extra = {}) {
  const env = { ...process.env, ...extra };
  delete env.WAYLAND_DISPLAY;
  Object.assign(env, {
    DISPLAY: display,
    XDG_DATA_HOME: dirs.data,
    XDG_CACHE_HOME: dirs.cache,
    XDG_CONFIG_HOME: dirs.config,
    // The file chooser keeps its settings through GSettings; no session bus here.
    GSETTINGS_BACKEND: 'memory',
  });
  return env;
}

// Live processes whose stat fields (state, parent, group) pass `accept`.
function processesWhere(accept) {
  const out = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const [state, parent, group] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (state !== 'Z' && accept({ parent: Number(parent), group: Number(group) })) out.push(Number(entry));
    } catch {
      // Gone meanwhile.
    }
  }
  return out;
}

const childrenOf = (pid) => processesWhere(({ parent }) => parent === pid);

// The engine's web processes below a program: the page's, and the one a
// preview is drawn in while there is one.
export function webProcesses(root) {
  const parents = new Map();
  const names = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      names.set(Number(entry), stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')));
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // Gone meanwhile.
    }
  }
  const descends = (pid) => {
    for (let p = pid; p > 1; p = parents.get(p) ?? 0) if (p === root) return true;
    return false;
  };
  return [...names].filter(([pid, name]) => name.startsWith('WebKitWebProces') && descends(pid)).map(([pid]) => pid);
}

// The time the main thread of process `pid` has run on a CPU so far, in
// ms (the scheduler's own count, to the nanosecond; what the process waited
// for a CPU is not in it).
export function mainThreadRunMs(pid) {
  return Number(readFileSync(`/proc/${pid}/task/${pid}/schedstat`, 'utf8').split(' ')[0]) / 1e6;
}

const alive = (pid) => {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
};

// The resident memory of a process and its peak, in MiB (VmRSS, VmHWM).
export function memoryOf(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const kib = (key) => Number(new RegExp(`^${key}:\\s+(\\d+) kB`, 'm').exec(status)?.[1] ?? NaN);
  return { rss: kib('VmRSS') / 1024, hwm: kib('VmHWM') / 1024 };
}

export class App {
  constructor({ session, driver, dirs, display, name }) {
    Object.assign(this, { session, driver, dirs, display, name });
  }

  // The program's process: the one child of the driver.
  get pid() {
    return childrenOf(this.driver.pid)[0];
  }

  // Calls a shell operation of the automation build, or any other bridge call.
  shell(operation, args = {}) {
    return this.session.executeAsync('return await window.__QUORVANE__.shell(args[0], args[1]);', operation, args);
  }
  menus() {
    return this.shell('automation.menus');
  }
  // The application menu the page now shown has set (not the one a page
  // before it left), once it has.
  async appMenu() {
    return (await waitFor('the page’s application menu', async () => {
      const menus = await this.menus();
      return menus.installed ? menus : null;
    })).app;
  }
  // A pick waits for the page's own menu (until then the menu bar is empty
  // or the one of the page before) and for the entry to be there and on:
  // the page sets its menu again a moment after what it shows changes.
  // `now` picks at once, for a test that the entry refuses.
  async pickMenu(path, menu = 'app', { now = false } = {}) {
    if (!now) {
      await waitFor(`the menu entry ${path.join(' › ')} to be on`, async () => {
        const menus = await this.menus();
        if (menu === 'app' && !menus.installed) return false;
        let items = menu === 'app' ? menus.app : (menus.context ?? []);
        for (const label of path) {
          const entry = items.find((i) => i.label === label);
          if (!entry || !entry.enabled) return false;
          items = entry.items ?? [];
        }
        return true;
      });
    }
    return this.shell('automation.pickMenu', { path, menu });
  }
  // Resolves once the page has handled everything the shell sent it before
  // this call (menu choices, dialog answers, events): they travel the one
  // ordered way this call's answer comes back by, and then a frame.
  roundTrip() {
    return this.session.executeAsync(`
      await window.__QUORVANE__.invoke('app_info', {});
      await new Promise((r) => requestAnimationFrame(() => r()));`);
  }
  dialogs() {
    return this.shell('automation.dialogs');
  }
  answerDialog(answer) {
    return this.shell('automation.answerDialog', { answer });
  }
  emit(event, payload) {
    return this.shell('automation.emit', { event, payload });
  }

  // The program's window on the X server, with the input focus (there is
  // no window manager to give it).
  async focusWindow() {
    const env = { ...process.env, DISPLAY: this.display };
    const { stdout } = await run('xdotool', ['search', '--sync', '--onlyvisible', '--name', `^${PRODUCT}$`], { env });
    const window = stdout.trim().split('\n')[0];
    await run('xdotool', ['windowfocus', '--sync', window], { env });
    return { window, env };
  }

  // Real key presses through the X server, as a user's keys arrive.
  // With `focus` false the keys go wherever the input is now (an open
  // native menu holds it; giving the window the focus again would close it).
  async pressKeys(keys, { focus = true } = {}) {
    const env = focus ? (await this.focusWindow()).env : { ...process.env, DISPLAY: this.display };
    await run('xdotool', ['key', '--clearmodifiers', keys], { env });
  }

  // Text typed through the X server key by key, as a user types it, into
  // whatever has the input now (the window keeps the focus it has).
  async typeText(text) {
    await run('xdotool', ['type', '--delay', '12', text], { env: { ...process.env, DISPLAY: this.display } });
  }

  // Where a point of an element lies on the X screen: `x` pixels from its
  // left edge (at most its middle), `at` of its height (0 top, 1 bottom).
  async screenPoint(element, { x = 40, at = 0.5 } = {}) {
    const { window, env } = await this.focusWindow();
    const { stdout } = await run('xdotool', ['getwindowgeometry', window], { env });
    const [, left, top] = /Position: (-?\d+),(-?\d+)/.exec(stdout).map(Number);
    // The page starts below the window's menu bar.
    const menuBar = await this.session.execute('return window.outerHeight - window.innerHeight;');
    const r = await element.rect();
    return { x: Math.round(left + r.x + Math.min(x, r.width / 2)), y: Math.round(top + menuBar + r.y + r.height * at), env };
  }

  // The xdotool command that moves the pointer to a point and waits for
  // it to have moved; none when it is there already (`mousemove --sync`
  // then waits some 15 s for a move that never comes).
  async moveTo({ x, y, env }) {
    const { stdout } = await run('xdotool', ['getmouselocation', '--shell'], { env });
    const at = Object.fromEntries(stdout.trim().split('\n').map((line) => line.split('=')));
    return Number(at.X) === x && Number(at.Y) === y ? [] : ['mousemove', '--sync', String(x), String(y)];
  }

  // A real click through the X server (button 3 is the right one).
  // (WebDriver's own pointer actions leave this engine's later typed
  // capitals in lower case, and start drags they never deliver.)
  async clickWithMouse(element, button = 1) {
    const point = await this.screenPoint(element);
    await run('xdotool', [...(await this.moveTo(point)), 'click', String(button)], { env: point.env });
  }

  // A real mouse drag from one element onto a point of another, moving in
  // steps as a hand does. Each step waits for the engine to have taken it
  // up: the drag to have started, then the place under the pointer to be
  // the target.
  async dragWithMouse(from, to, at = 0.5) {
    const start = await this.screenPoint(from);
    const end = await this.screenPoint(to, { at });
    const { env } = start;
    await this.session.execute(`
      window.__drag = { started: false, over: null };
      const drag = window.__drag;
      document.addEventListener('dragstart', () => { drag.started = true; }, { capture: true });
      document.addEventListener('dragover', (e) => { drag.over = e.target; }, { capture: true });
      return null;`);
    const dragState = (target) =>
      this.session.execute('const d = window.__drag; return { started: d.started, over: d.over !== null && arguments[0].contains(d.over) };', target);
    await run('xdotool', ['mousemove', '--sync', String(start.x), String(start.y), 'mousedown', '1'], { env });
    let step = 0;
    await waitFor('the drag to start', async () => {
      step += 1;
      await run('xdotool', ['mousemove', '--sync', String(start.x + step), String(Math.round(start.y + ((end.y - start.y) * Math.min(step, 8)) / 8))], { env });
      return (await dragState(to)).started;
    });
    // The engine reads the place under the pointer as the pointer moves:
    // a nudge to and fro until the target is under it.
    let nudge = 0;
    await waitFor('the pointer over the target', async () => {
      await run('xdotool', ['mousemove', '--sync', String(end.x + (nudge++ % 2)), String(end.y)], { env });
      return (await dragState(to)).over;
    });
    await run('xdotool', ['mouseup', '1'], { env });
  }

  status() {
    return waitFor('the status bar to show app_info', async () => {
      const text = await this.session.execute("return document.querySelector('.shell-status-info')?.textContent ?? null;");
      return text ?? undefined;
    });
  }

  // The whole window as the screen shows it, menu bar and any tooltip or
  // menu of the program's over it included, as a PNG in the artefacts
  // folder; with the rectangles those tooltips and menus take in it.
  // (WebDriver's own screenshot never answers for a view that renders
  // without compositing, as this program's does.)
  async screenshot(file) {
    mkdirSync(ARTIFACTS, { recursive: true });
    const path = join(ARTIFACTS, file);
    const { popups } = await this.shell('automation.screenshot', { path });
    return { path, popups };
  }
  async saveScreenshot(file) {
    return (await this.screenshot(file)).path;
  }

  // Ends the program and its driver but keeps its directories, for a start
  // again on the same data.
  async quit() {
    await this.session.delete().catch(() => {});
    await waitFor('the program to end', () => !this.pid, { timeoutMs: 10000 }).catch(() => {});
    // The engine's helper processes outlive the program for a moment: the
    // storage one writes local storage out as it goes, and ending the group
    // under it would lose that write.
    const driver = this.driver.pid;
    await waitFor('the engine to end', () => processesWhere(({ group }) => group === driver).every((pid) => pid === driver), {
      timeoutMs: 10000,
    }).catch(() => {});
    endGroup(this.driver);
  }

  // Ends the session as the driver does (the view's "close"), and reports
  // whether the program then left by itself.
  async close() {
    const pid = this.pid;
    let closed = false;
    try {
      await this.session.delete();
      closed = await waitFor('the program to end', () => !pid || !alive(pid), { timeoutMs: 10000 }).catch(() => false);
    } finally {
      endGroup(this.driver);
      rmSync(this.dirs.base, { recursive: true, force: true });
    }
    return closed;
  }
}

export async function launch(display, name, { seed, keepDirs, binary = AUTOMATION, env } = {}) {
  const dirs = keepDirs ?? freshDirs(name);
  if (seed) seed(dirs);
  const port = await freePort();
  const driver = startGroup('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    stdio: 'ignore',
    env: programEnv(dirs, display, env),
  });
  const base = `http://127.0.0.1:${port}`;
  try {
    await waitFor('the driver', async () => {
      try {
        return (await fetch(`${base}/status`)).ok;
      } catch {
        return false;
      }
    });
    const session = await Session.create(base, {
      browserName: PRODUCT,
      'webkitgtk:browserOptions': { binary, args: [] },
    });
    return new App({ session, driver, dirs, display, name });
  } catch (error) {
    endGroup(driver);
    throw error;
  }
}

// The first line a child prints, once it has printed it.
export function firstLine(child, what) {
  return new Promise((resolveLine, reject) => {
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const end = text.indexOf('\n');
      if (end >= 0) resolveLine(text.slice(0, end).trim());
    });
    child.on('exit', (code) => reject(new Error(`${what} ended with ${code}`)));
  });
}

// The shipped program as a user starts it, in a process group of its own,
// with its standard error kept as it comes; `ended()` waits for its exit
// status (or the signal that ended it) and the last of its standard error.
export function startProgram(dirs, display, env = {}) {
  const child = startGroup(PROGRAM, [], { stdio: ['ignore', 'ignore', 'pipe'], env: programEnv(dirs, display, env) });
  const program = { pid: child.pid, stderr: '', status: undefined, stop: () => endGroup(child) };
  let read = false;
  child.stderr.on('data', (chunk) => {
    program.stderr += chunk;
  });
  child.stderr.on('end', () => {
    read = true;
  });
  child.on('exit', (code, signal) => {
    program.status = code ?? signal;
  });
  program.ended = async () =>
    (await waitFor(`the program ${child.pid} to end`, () => program.status !== undefined && read && { status: program.status })).status;
  return program;
}

// The windows a process has on the screen, found by its process id.
export async function shownWindows(display, pid) {
  const found = await run('xdotool', ['search', '--onlyvisible', '--pid', String(pid)], { env: { ...process.env, DISPLAY: display } }).catch(
    (error) => ({ stdout: error.stdout ?? '' }),
  );
  return found.stdout.split('\n').filter(Boolean);
}

// A session bus of its own; its address goes into the programs' environment.
export async function startSessionBus() {
  const bus = startGroup('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
  const address = await firstLine(bus, 'the session bus');
  bus.stdout.destroy();
  return { address, stop: () => endGroup(bus) };
}

// The loopback test server as a process, and its base URL; it ends when
// its input is closed (stop) or this process ends.
export async function startTestServer() {
  const server = spawn(TEST_SERVER, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const url = await firstLine(server, 'the test server');
  return { url, stop: () => server.stdin.end() };
}

// One test against a freshly started program; a failure leaves a screenshot
// in the artefacts folder, and the program is closed either way.
export function e2e(name, getDisplay, body, options = {}) {
  test(name, async () => {
    const app = await launch(getDisplay(), name, options);
    let failed = true;
    try {
      await body(app);
      failed = false;
    } finally {
      if (failed) {
        await app.saveScreenshot(`failed-${name.replace(/\W+/g, '-')}.png`).catch(() => {});
      }
      const closed = await app.close();
      if (!failed && options.checkClose !== false && !closed) throw new Error('the program did not end when its session was deleted');
    }
  });
}

export { endGroup, run, alive };
