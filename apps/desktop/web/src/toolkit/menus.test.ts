import { afterEach, describe, expect, it } from 'vitest';
import { failWith, installFakeShell } from '../test/fakeShell';
import type { FakeShell } from '../test/fakeShell';
import { setAppMenu } from './menus';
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
