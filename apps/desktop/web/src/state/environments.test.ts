import { afterEach, describe, expect, it } from 'vitest';
import { failWith, installFakeShell } from '../test/fakeShell';
import type { FakeShell } from '../test/fakeShell';
import type { Environment } from '../model';
import { useEnvironmentsStore } from './environments';

let shell: FakeShell;
afterEach(() => shell.uninstall());

const env = (id: string, projectId = 'p1', name = id): Environment => ({ id, name, projectId, variables: [], verifyTls: true });
const store = () => useEnvironmentsStore.getState();
const MAP = 'quorvane.activeEnvironmentByProject';
const LEGACY = 'quorvane.activeEnvironmentId';
const map = () => JSON.parse(localStorage.getItem(MAP) ?? 'null') as Record<string, string> | null;

function core(byProject: Record<string, Environment[]>) {
  shell = installFakeShell({
    list_environments: ({ projectId }: { projectId: string }) => byProject[projectId] ?? [],
    get_globals: [{ key: 'g', value: '1', enabled: true, secret: false }],
    save_environment: ({ environment }: { environment: Environment }) => environment,
    delete_environment: null,
  });
}

describe('restoring the active environment', () => {
  // [stored map, legacy id, expected active id, expected map entry]
  const cases: [string | null, string | null, string | null, Record<string, string>][] = [
    [JSON.stringify({ p1: 'e2', p9: 'x' }), null, 'e2', { p1: 'e2', p9: 'x' }],
    [JSON.stringify({ p1: 'gone' }), null, null, {}],
    [null, 'e1', 'e1', { p1: 'e1' }],
    [JSON.stringify({ p1: 'e2' }), 'e1', 'e2', { p1: 'e2' }],
    [JSON.stringify({ p1: 'gone' }), 'e1', null, {}],
    [null, 'other-project-env', null, {}],
    ['[1,2]', 'e1', 'e1', { p1: 'e1' }],
    ['not json', null, null, {}],
    [JSON.stringify({ p1: 7 }), 'e1', 'e1', { p1: 'e1' }],
  ];
  it.each(cases)('map %s and legacy %s give %s', async (stored, legacy, active, entry) => {
    core({ p1: [env('e1'), env('e2')] });
    if (stored !== null) localStorage.setItem(MAP, stored);
    if (legacy !== null) localStorage.setItem(LEGACY, legacy);
    await store().load('p1');
    expect(store().activeId).toBe(active);
    expect(map()).toEqual(entry);
    expect(localStorage.getItem(LEGACY)).toBeNull();
  });
});

describe('the environments store', () => {
  it('drops the answer for a project that is no longer current and keeps the list on a failure', async () => {
    let release!: () => void;
    const slow = new Promise<void>((r) => (release = r));
    shell = installFakeShell({
      list_environments: ({ projectId }: { projectId: string }) =>
        projectId === 'p1' ? slow.then(() => [env('e1')]) : projectId === 'p2' ? [env('f1', 'p2')] : failWith({ code: 'store', message: 'disk full' }),
      get_globals: [],
    });
    const first = store().load('p1');
    await store().load('p2');
    release();
    await first;
    expect([store().projectId, store().environments.map((e) => e.id)]).toEqual(['p2', ['f1']]);

    await store().load('p2');
    shell.uninstall();
    shell = installFakeShell({ list_environments: failWith({ code: 'store', message: 'disk full' }), get_globals: [] });
    await store().load('p2');
    expect([store().environments.map((e) => e.id), store().error]).toEqual([['f1'], 'disk full']);
  });

  it('clears at once for another project, and loads only the globals for none', async () => {
    core({ p1: [env('e1')] });
    await store().load('p1');
    store().setActive('e1');
    const loading = store().load(null);
    expect([store().environments, store().activeId]).toEqual([[], null]);
    await loading;
    expect(store().globals.map((g) => g.key)).toEqual(['g']);
    expect(shell.calls.filter((c) => c.name === 'list_environments')).toHaveLength(1);
  });

  it('keeps saved environments of its own project, and forgets a deleted active one', async () => {
    core({ p1: [env('e1'), env('e2')] });
    await store().load('p1');
    await store().save({ ...env('e1'), name: 'Renamed' });
    await store().save(env('e3'));
    await store().save(env('x1', 'p2'));
    expect(store().environments.map((e) => e.name)).toEqual(['Renamed', 'e2', 'e3']);

    store().setActive('e2');
    expect(map()).toEqual({ p1: 'e2' });
    await store().remove('e1');
    expect(store().activeId).toBe('e2');
    await store().remove('e2');
    expect([store().activeId, map(), store().environments.map((e) => e.id)]).toEqual([null, {}, ['e3']]);
  });
});
