// The page side of the command channel, run in a bare context that stands
// in for the web view: postMessage records, __QUORVANE_RECEIVE__ answers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const source = readFileSync(new URL('../bridge.js', import.meta.url), 'utf8');

function page({ timers = setTimeout, href = 'quorvane://localhost/' } = {}) {
  const posted = [];
  const window = {
    webkit: { messageHandlers: { quorvane: { postMessage: (text) => posted.push(JSON.parse(text)) } } },
  };
  const location = new URL(href);
  const context = vm.createContext({ window, location, crypto, btoa, setTimeout: timers, ArrayBuffer, Uint8Array, JSON, Promise });
  vm.runInContext(source, context);
  const bridge = window.__QUORVANE__;
  const token = posted[0]?.token;
  const receive = (header, text) => window.__QUORVANE_RECEIVE__(header, text);
  const reply = (id, ok, text, tok = token) => receive({ t: 'reply', token: tok, id, ok }, text);
  return { window, bridge, posted, token, receive, reply };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

test('announces itself first and sends arguments as JSON text, untouched', () => {
  const { bridge, posted, token } = page();
  assert.deepEqual(posted[0], { t: 'ready', token, href: 'quorvane://localhost/' });
  assert.match(token, /^[0-9a-f]{32}$/);
  bridge.invoke('save_globals', { z: 1, a: [1.5, null], s: '\u2028' });
  bridge.invoke('app_info');
  bridge.invoke('import_native', new Uint8Array([0, 255]));
  assert.equal(posted[1].args, '{"z":1,"a":[1.5,null],"s":"\u2028"}');
  assert.deepEqual([posted[1].t, posted[1].name, posted[1].id], ['invoke', 'save_globals', 1]);
  assert.equal(posted[2].args, '{}');
  assert.equal(posted[3].bytes, 'AP8=');
  assert.equal(posted[3].args, undefined);
});

test('a blob or blank document in the window gets no channel', () => {
  for (const href of ['blob:quorvane://localhost/6f1c', 'about:blank', 'data:text/html,x']) {
    const { window, posted } = page({ href });
    assert.equal(window.__QUORVANE__, undefined, href);
    assert.deepEqual(posted, [], href);
  }
});

test('answers settle their own call once; stale and malformed answers do not leak', async () => {
  const { bridge, reply } = page();
  const ok = bridge.invoke('app_info');
  const failed = bridge.invoke('get_project', {});
  const broken = bridge.invoke('list_projects');
  const stale = bridge.invoke('get_globals');
  let staleSettled = false;
  stale.then(() => (staleSettled = true), () => (staleSettled = true));

  reply(4, true, '[]', 'another-document');
  reply(2, false, '{"code":"notFound","message":"project x not found"}');
  reply(1, true, '{"version":"0.2.12","platform":"linux"}');
  reply(1, false, '"again"');
  reply(3, true, '{"half":');
  assert.deepEqual(await ok, { version: '0.2.12', platform: 'linux' });
  await assert.rejects(failed, (e) => e.code === 'notFound' && e.message === 'project x not found');
  await assert.rejects(broken, (e) => e === 'the answer of list_projects is not valid JSON');
  await settle();
  assert.equal(staleSettled, false);
});

test('events wait for their first listener, then follow their listeners only', async () => {
  const { bridge, receive } = page();
  const send = (n) => receive({ t: 'event', event: 'sync://status' }, JSON.stringify({ n }));
  send(1);
  send(2);
  const seen = [];
  const unlisten = await bridge.listen('sync://status', (e) => seen.push(e.payload.n));
  send(3);
  assert.deepEqual(seen, [1, 2, 3]);
  unlisten();
  send(4);
  await bridge.listen('sync://status', (e) => seen.push(e.payload.n));
  assert.deepEqual(seen, [1, 2, 3], 'an event with no listener left is not held again');
});

test('a throwing listener does not stop the others', async () => {
  const deferred = [];
  const { bridge, receive } = page({ timers: (fn) => deferred.push(fn) });
  const seen = [];
  await bridge.listen('run://event', () => {
    throw new Error('listener failed');
  });
  await bridge.listen('run://event', (e) => seen.push(e.payload));
  receive({ t: 'event', event: 'run://event' }, '{"runId":"r"}');
  assert.deepEqual(seen, [{ runId: 'r' }]);
  // The failure is rethrown outside the delivery, where the page reports it.
  assert.equal(deferred.length, 1);
  assert.throws(deferred[0], /listener failed/);
});

test('menu entries call back the page; a replaced context menu forgets its entries', async () => {
  const { bridge, posted, reply, receive, token } = page();
  const chosen = [];
  const done = bridge.setAppMenu([
    { type: 'submenu', label: 'File', items: [{ label: 'New project', accelerator: 'CmdOrCtrl+Shift+N', run: (keysFirst) => chosen.push(`new ${keysFirst}`) }] },
    { type: 'predefined', item: 'Copy' },
  ]);
  const sent = posted.at(-1);
  assert.equal(sent.name, 'menu.setApp');
  const menu = JSON.parse(sent.args);
  const entry = menu.items[0].items[0];
  assert.deepEqual(entry, { type: 'item', label: 'New project', id: entry.id, accelerator: 'CmdOrCtrl+Shift+N', enabled: true });
  reply(sent.id, true, 'null');
  await done;
  receive({ t: 'menu', token, id: entry.id }, 'null');
  receive({ t: 'menu', token, id: entry.id, keysFirst: true }, 'null');

  bridge.popupMenu([{ label: 'Rename', run: () => chosen.push('rename') }], { x: 10, y: 20 });
  const first = JSON.parse(posted.at(-1).args);
  assert.deepEqual(first.position, { x: 10, y: 20 });
  bridge.popupMenu([{ label: 'Delete', run: () => chosen.push('delete') }]);
  receive({ t: 'menu', token, id: first.items[0].id }, 'null');
  receive({ t: 'menu', token: 'another-document', id: entry.id }, 'null');
  assert.deepEqual(chosen, ['new false', 'new true'], 'the entry hears whether keys typed before it may still be coming');
});

test('an application menu entry keeps its id while the menu is set again, and a choice made before reaches it', async () => {
  const { bridge, posted, reply, receive, token } = page();
  const chosen = [];
  const menu = (theme, workspaces) => [
    {
      type: 'submenu',
      label: 'View',
      items: [
        {
          type: 'submenu',
          label: 'Theme',
          items: ['System', 'Light', 'Dark'].map((label) => ({ type: 'check', label, checked: label === theme, run: () => chosen.push(`${label} over ${theme}`) })),
        },
      ],
    },
    { type: 'submenu', label: 'Members', items: workspaces.map((w, i) => ({ label: w, run: () => chosen.push(`${w} ${i}`) })) },
  ];
  const set = async (items) => {
    const done = bridge.setAppMenu(items);
    const sent = posted.at(-1);
    return { sent: JSON.parse(sent.args).items, answer: async () => (reply(sent.id, true, 'null'), done) };
  };
  const ids = (items) => items.flatMap((i) => (i.items ? ids(i.items) : [i.id]));

  const first = await set(menu('Dark', ['Team', 'Team']));
  await first.answer();
  const light = first.sent[0].items[0].items[1].id;
  // Set again while a choice in the menu before is on its way: the choice
  // arrives first (the shell sends both in order) and runs the entry as
  // that menu had it.
  const second = await set(menu('Light', ['Team', 'Team', 'Ops']));
  receive({ t: 'menu', token, id: light }, 'null');
  await second.answer();
  receive({ t: 'menu', token, id: light }, 'null');
  assert.deepEqual(ids(second.sent).slice(0, 5), ids(first.sent));
  const [team0, team1, ops] = second.sent[1].items.map((i) => i.id);
  assert.equal(new Set([team0, team1, ops, ...ids(first.sent)]).size, 6, 'entries of one label are told apart by their place');
  receive({ t: 'menu', token, id: team1 }, 'null');
  // A context menu's entries get ids of their own.
  bridge.popupMenu([{ label: 'Light', run: () => chosen.push('context') }]);
  assert.ok(!ids(second.sent).includes(JSON.parse(posted.at(-1).args).items[0].id));
  assert.deepEqual(chosen, ['Light over Dark', 'Light over Light', 'Team 1']);
});
