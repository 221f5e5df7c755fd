// The server side of the end-to-end tests: the stand-in vendor server, a
// keyring on a private session bus for the refresh tokens, and a browser
// stand-in that GIO opens for http and https links. The browser fetches
// the sign-in link as a browser would, following the redirect to the
// program's loopback listener.
//
//   QUORVANE_VENDOR_SERVER  the stand-in vendor server (build/tools/vendor-server/vendor-server)

import { spawn } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { firstLine, launch } from './harness.mjs';
import { waitFor } from './webdriver.mjs';

const build = process.env.BUILD_DIR ?? join(import.meta.dirname, '../../../build');
export const VENDOR_SERVER = process.env.QUORVANE_VENDOR_SERVER ?? join(build, 'tools/vendor-server/vendor-server');

// Runs until stop (its input closed) or until this process ends.
export async function startVendorServer() {
  const child = spawn(VENDOR_SERVER, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const url = await firstLine(child, 'the vendor server');
  const control = async (method, path, body) => {
    const response = await fetch(`${url}/_control/${path}`, {
      method,
      headers: body === undefined ? {} : { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (!response.ok) throw new Error(`${method} /_control/${path}: ${response.status} ${await response.text()}`);
    return response.status === 204 ? null : response.json();
  };
  return { url, control, stop: () => child.stdin.end() };
}

// A secret service unlocked on a bus of its own; its address goes into the
// program's environment.
export async function startKeyring() {
  const home = mkdtempSync(join(tmpdir(), 'quorvane-e2e-keyring-'));
  const child = spawn(
    'dbus-run-session',
    ['--', 'sh', '-c', 'printf %s quorvane-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 && echo "$DBUS_SESSION_BUS_ADDRESS" && exec cat >/dev/null'],
    {
      stdio: ['pipe', 'pipe', 'ignore'],
      detached: true,
      env: { ...process.env, HOME: home, XDG_RUNTIME_DIR: home, XDG_DATA_HOME: join(home, 'data'), XDG_CONFIG_HOME: join(home, 'config') },
    },
  );
  const address = await firstLine(child, 'the keyring session');
  return {
    address,
    stop() {
      child.stdin.end();
      try {
        process.kill(-child.pid, 'SIGKILL');
      } catch {
        // Already gone.
      }
      rmSync(home, { recursive: true, force: true });
    },
  };
}

// Before the first start: the server's address in "server.json" and the
// browser stand-in as the handler of http and https links.
export function seedServer(dirs, url) {
  mkdirSync(dirs.app, { recursive: true });
  writeFileSync(join(dirs.app, 'server.json'), JSON.stringify({ baseUrl: url, lastUser: null }, null, 2));
  const browser = join(dirs.base, 'browser');
  writeFileSync(browser, '#!/bin/sh\nexec curl -s -L --max-time 60 -o /dev/null "$1"\n');
  chmodSync(browser, 0o755);
  const applications = join(dirs.data, 'applications');
  mkdirSync(applications, { recursive: true });
  writeFileSync(
    join(applications, 'e2e-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Test browser\nExec=${browser} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n`,
  );
  mkdirSync(dirs.config, { recursive: true });
  writeFileSync(
    join(dirs.config, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=e2e-browser.desktop\nx-scheme-handler/https=e2e-browser.desktop\n',
  );
}

// The server of one test file: started before its tests with these users
// besides the administrator, and stopped after them with the keyrings of
// the programs that used it. `vendor` is filled in once it runs.
export function useVendorServer(users = []) {
  const vendor = {};
  const keyrings = [];
  before(async () => {
    Object.assign(vendor, await startVendorServer());
    for (const user of users) await vendor.control('POST', 'users', user);
  });
  after(() => {
    vendor.stop?.();
    for (const k of keyrings) k.stop();
  });
  return { vendor, keyrings };
}

// A program on data of its own, with a keyring of its own (added to
// `keyrings` for the caller to stop), set to use the server.
export async function launchWithServer(display, vendor, name, keyrings) {
  const keyring = await startKeyring();
  keyrings.push(keyring);
  const app = await launch(display, name, { seed: (dirs) => seedServer(dirs, vendor.url), env: { DBUS_SESSION_BUS_ADDRESS: keyring.address } });
  await app.status();
  return app;
}

// Signs in through the sheet and the browser stand-in as the user of
// `email`, until the account button shows `name`.
export async function signIn(app, vendor, email, name) {
  await vendor.control('POST', 'sign-in-as', { email });
  await app.session.clickText('button.account-menu-button', 'Sign in');
  await waitFor('the stored server address', async () => (await app.session.execute('return document.querySelector(\'dialog[aria-label="Sign in to Quorvane"] input\')?.value;')) === vendor.url);
  await app.session.clickText('dialog button', 'Sign in with Google');
  await waitFor(`the account button to read ${name}`, async () => (await app.session.execute("return document.querySelector('button.account-menu-button')?.textContent ?? null;")) === name);
}
