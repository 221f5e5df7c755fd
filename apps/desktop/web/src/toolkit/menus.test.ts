import { afterEach, describe, expect, it } from 'vitest';
import { failWith, installFakeShell, markTypedKeys } from '../test/fakeShell';
import type { FakeShell } from '../test/fakeShell';
import { setAppMenu, showContextMenu } from './menus';
import type { MenuItem } from './menus';

const menu = (label: string): MenuItem[] => [{ type: 'item', label, run: () => {} }];
const deferred = () => {
  let resolve!: (v: unknown) => void;
  const promise = new Promise((r) => (resolve = r));
  return { promise, resolve };
};

let shell: FakeShell;
afterEach(() => shell.uninstall());

describe('setAppMenu', () => {
  it('sets quick calls in order, so the last one stays, even when the first is slow', async () => {
    const slow = deferred();
    let n = 0;
    shell = installFakeShell({}, { 'menu.setApp': () => (++n === 1 ? slow.promise : null) });
    const first = setAppMenu(menu('first'));
    const second = setAppMenu(menu('second'));
    await Promise.resolve();
    slow.resolve(null);
    await Promise.all([first, second]);
    expect(shell.appMenus.map((m) => (m[0] as { label: string }).label)).toEqual(['first', 'second']);
  });

  it('reports a failure to its own caller only, and the next call still runs', async () => {
    let n = 0;
    shell = installFakeShell({}, { 'menu.setApp': () => (++n === 1 ? failWith('invalid accelerator `Ctrl+?` for `Odd`') : null) });
    const first = setAppMenu(menu('first'));
    const second = setAppMenu(menu('second'));
    await expect(first).rejects.toBe('invalid accelerator `Ctrl+?` for `Odd`');
    await expect(second).resolves.toBeUndefined();
    expect(shell.appMenus).toHaveLength(1);
  });
});

describe('an entry chosen', () => {
  // The shell marks when the test says so.
  const run = (item: MenuItem | undefined, keysFirst: boolean) => (item?.type === 'item' || item?.type === 'check' ? item.run(keysFirst) : undefined);

  it('with the pointer acts once the keys typed before it are in; by its shortcut, at once', async () => {
    shell = installFakeShell({}, { 'window.markKeys': null });
    const done: string[] = [];
    await setAppMenu([
      { type: 'submenu', label: 'Request', items: [{ type: 'item', label: 'Send', run: () => done.push('send') }] },
      { type: 'check', label: 'Dark', checked: false, run: () => done.push('dark') },
    ]);
    await showContextMenu([{ type: 'item', label: 'Rename', run: () => done.push('rename') }]);
    const [request, dark] = shell.appMenus[0]!;
    const send = request!.type === 'submenu' ? request!.items[0] : undefined;
    const rename = shell.contextMenus[0]!.items[0];
    run(send, false);
    run(send, true);
    run(dark, true);
    run(rename, true);
    await Promise.resolve();
    const beforeMarks = [...done];
    for (let i = 0; i < 3; ++i) {
      markTypedKeys();
      await Promise.resolve();
      await Promise.resolve();
    }
    expect([beforeMarks, done, shell.operations.map((o) => o.name)]).toEqual([
      ['send'],
      ['send', 'send', 'dark', 'rename'],
      ['window.markKeys', 'window.markKeys', 'window.markKeys'],
    ]);
  });
});
