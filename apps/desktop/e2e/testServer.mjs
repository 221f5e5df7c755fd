// The loopback test server (tools/test_server) as a process of its own, for
// one test file: it prints its base URL, and ends when its input closes.

import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { after, before } from 'node:test';

const build = process.env.BUILD_DIR ?? join(import.meta.dirname, '../../../build');
export const TEST_SERVER = process.env.QUORVANE_TEST_SERVER ?? join(build, 'tools/test_server/quorvane-test-server');

export function startTestServer() {
  const server = spawn(TEST_SERVER, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const url = new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.trim());
    });
    server.on('exit', (code) => reject(new Error(`the test server ended with ${code}`)));
  });
  return { url, stop: () => server.stdin.end() };
}

// The server for the tests of one file; the getter gives its base URL.
export function useTestServer() {
  let server;
  let url;
  before(async () => {
    server = startTestServer();
    url = await server.url;
  });
  after(() => server?.stop());
  return () => url;
}

// The requests the server saw (method and target) whose path starts with `path`.
export async function seenRequests(baseUrl, path) {
  const list = await (await fetch(`${baseUrl}/_requests`)).json();
  return list.filter((r) => r.target.startsWith(path));
}
