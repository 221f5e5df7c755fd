import { afterEach, describe, expect, it } from 'vitest';
import { failWith, installFakeShell } from '../test/fakeShell';
import type { AnswerTable, FakeShell } from '../test/fakeShell';
import type { CommandName } from '../contract';
import { projectOf, shapeOf } from '../test/documents';
import { PREF_KEYS } from '../platform';
import { findItem, renameItem } from '../model';
import type { Project, ProjectSummary } from '../model';
import { addItem, createProjectsStore, duplicateItem, NOT_LOADED } from './projects';

let shell: FakeShell;
afterEach(() => shell.uninstall());

const summary = (id: string, name: string, workspaceId: string | null = null): ProjectSummary => ({ id, name, workspaceId });
const echoSave: AnswerTable = {
  save_project: ({ project }: { project: Project }) => project,
  save_projects: ({ projects }: { projects: Project[] }) => projects,
};

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

// A store holding `project` in its cache and summaries.
function storeWith(project: Project, answers: AnswerTable = echoSave) {
  shell = installFakeShell(answers);
  const store = createProjectsStore();
  store.getState().add(project);
  return store;
}

describe('loadSummaries', () => {
  it('sorts by name ignoring case and accents, equal names by id', async () => {
    shell = installFakeShell({
      list_projects: [summary('c', 'Ápi'), summary('b', 'beta'), summary('a', 'API'), summary('d', 'api')],
    });
    const store = createProjectsStore();
    await store.getState().loadSummaries();
    expect(store.getState().summaries.map((s) => s.id)).toEqual(['a', 'c', 'd', 'b']);
  });

  it.each<[string, string | null, string | null, string | null]>([
    ['no stored selection: the smallest id, the oldest project', null, '0190-a', '0190-a'],
    ['a stored selection that is listed', '0190-c', '0190-c', '0190-c'],
    ['a stored selection of a deleted project: the smallest id, written back', '0190-gone', '0190-a', '0190-a'],
  ])('%s', async (_, stored, selected, written) => {
    if (stored) window.localStorage.setItem(PREF_KEYS.activeProjectId, stored);
    shell = installFakeShell({ list_projects: [summary('0190-c', 'C'), summary('0190-a', 'Z'), summary('0190-b', 'B')] });
    const store = createProjectsStore();
    await store.getState().loadSummaries();
    expect([store.getState().currentId, window.localStorage.getItem(PREF_KEYS.activeProjectId), store.getState().loaded]).toEqual([
      selected,
      written,
      true,
    ]);
  });

  it('keeps a project added while the list was on its way', async () => {
    const answer = deferred<ProjectSummary[]>();
    shell = installFakeShell({ list_projects: () => answer.promise });
    const store = createProjectsStore();
    const loading = store.getState().loadSummaries();
    store.getState().add(projectOf([], 'p-new', 'Added meanwhile'));
    answer.resolve([summary('p-old', 'Listed')]);
    await loading;
    expect(store.getState().summaries.map((s) => s.name)).toEqual(['Added meanwhile', 'Listed']);
  });

  it('marks the list loaded with its error on failure, and an empty list selects nothing', async () => {
    shell = installFakeShell({ list_projects: failWith({ code: 'store', message: 'database is locked' }) });
    const store = createProjectsStore();
    await store.getState().loadSummaries();
    expect([store.getState().loaded, store.getState().error]).toEqual([true, 'database is locked']);
    shell.uninstall();
    shell = installFakeShell({ list_projects: [] });
    await store.getState().loadSummaries();
    expect([store.getState().currentId, store.getState().error, window.localStorage.getItem(PREF_KEYS.activeProjectId)]).toEqual([null, null, null]);
  });
});

describe('loadAtStart', () => {
  it('asks for the list and the stored selection together, once, and the tree waits for that read instead of reading again', async () => {
    window.localStorage.setItem(PREF_KEYS.activeProjectId, 'p1');
    const project = projectOf(['Login'], 'p1', 'Shop');
    const document = deferred<Project>();
    shell = installFakeShell({ list_projects: [summary('p1', 'Shop')], get_project: () => document.promise });
    const store = createProjectsStore();
    const starting = store.getState().loadAtStart();
    expect(shell.calls.map((c) => c.name)).toEqual(['list_projects', 'get_project'] satisfies CommandName[]);
    expect(store.getState().loadAtStart()).toBe(starting);
    await starting;
    expect(store.getState().currentId).toBe('p1');
    const opened = store.getState().open('p1');
    document.resolve(project);
    expect(await opened).toBe(project);
    expect([store.getState().projects.p1, store.getState().error]).toEqual([project, null]);
    expect(shell.calls.map((c) => c.name)).toEqual(['list_projects', 'get_project'] satisfies CommandName[]);
  });

  it.each<[string, string | null, AnswerTable, CommandName[], string | null]>([
    ['no stored selection: nothing is read ahead', null, {}, ['list_projects', 'get_project'], null],
    ['a stored project that is gone: its failed read is not reported', '0190-gone', {}, ['list_projects', 'get_project', 'get_project'], null],
    [
      'a listed project that cannot be read: reported once the tree opens it',
      '0190-a',
      { get_project: failWith({ code: 'store', message: 'the store cannot be read' }) },
      ['list_projects', 'get_project', 'get_project'],
      'the store cannot be read',
    ],
  ])('%s', async (_, stored, answers, calls, error) => {
    if (stored) window.localStorage.setItem(PREF_KEYS.activeProjectId, stored);
    shell = installFakeShell({
      list_projects: [summary('0190-a', 'A')],
      get_project: ({ id }: { id: string }) => (id === '0190-a' ? projectOf([], id, 'A') : failWith({ code: 'notFound', message: `project ${id} not found` })),
      ...answers,
    });
    const store = createProjectsStore();
    await store.getState().loadAtStart();
    await new Promise((r) => setTimeout(r, 0));
    expect(store.getState().error).toBeNull();
    await store.getState().open(store.getState().currentId!);
    expect([shell.calls.map((c) => c.name), store.getState().currentId, store.getState().error]).toEqual([calls, '0190-a', error]);
  });
});

describe('update', () => {
  it('shows the old name again when the save fails', async () => {
    const store = storeWith(projectOf(['Login']), { save_project: failWith({ code: 'store', message: 'disk full' }) });
    const result = await store.getState().update('p1', (p) => renameItem(p, 'Login', 'Sign in'));
    expect([result, shapeOf(store.getState().projects.p1!), store.getState().error]).toEqual([null, 'Login', 'disk full']);
  });

  it('caches the stored document and names the summary after it', async () => {
    const store = storeWith(projectOf(['Login']));
    const stored = await store.getState().update('p1', (p) => ({ ...p, name: 'Shop 2' }));
    expect([stored?.name, store.getState().projects.p1, store.getState().summaries[0]?.name]).toEqual(['Shop 2', stored, 'Shop 2']);
  });

  it('refuses a project that is not cached, without asking the core', async () => {
    shell = installFakeShell(echoSave);
    const store = createProjectsStore();
    expect(await store.getState().update('p1', (p) => p)).toBeNull();
    expect([store.getState().error, shell.calls]).toEqual([NOT_LOADED, []]);
  });

  // A fails, B (made on top of A) succeeds: the core holds B, so A's
  // failure must not take B's edits away, nor A's that B carried.
  it('keeps a newer edit when an older save fails, and reads the project again from the core', async () => {
    const first = deferred<unknown>();
    let stored: Project | undefined;
    const store = storeWith(projectOf(['Login', 'Logout']), {
      save_project: ({ project }: { project: Project }) => {
        if (project.items[0]!.name === 'A' && project.items[1]!.name === 'Logout') return first.promise;
        stored = project;
        return project;
      },
      get_project: () => stored,
    });
    const a = store.getState().update('p1', (p) => renameItem(p, 'Login', 'A'));
    const b = store.getState().update('p1', (p) => renameItem(p, 'Logout', 'B'));
    await b;
    first.resolve(failWith({ code: 'store', message: 'database is locked' }));
    expect(await a).toBeNull();
    await new Promise((r) => setTimeout(r));
    expect(shapeOf(store.getState().projects.p1!)).toBe('A B');
    expect(shell.calls.map((c) => c.name)).toEqual(['save_project', 'save_project', 'get_project'] satisfies CommandName[]);
  });

  it('rolls back to the document it replaced when nothing newer came in between', async () => {
    const store = storeWith(projectOf(['Login', 'Logout']), {
      save_project: ({ project }: { project: Project }) =>
        project.items[1]!.name === 'B' ? failWith({ code: 'store', message: 'disk full' }) : project,
    });
    await store.getState().update('p1', (p) => renameItem(p, 'Login', 'A'));
    await store.getState().update('p1', (p) => renameItem(p, 'Logout', 'B'));
    expect(shapeOf(store.getState().projects.p1!)).toBe('A Logout');
    expect(shell.calls.map((c) => c.name)).toEqual(['save_project', 'save_project'] satisfies CommandName[]);
  });
});

describe('moving between projects', () => {
  const target = projectOf([['Inbox']], 'p2', 'Other');

  it('saves source and target together, the target read fresh from the core', async () => {
    const store = storeWith(projectOf([['Auth', 'Login']]), { ...echoSave, get_project: target });
    expect(await store.getState().moveToProject('p1', 'Auth', 'p2', 'Inbox')).toBe(true);
    const { projects } = store.getState();
    expect([shapeOf(projects.p1!), shapeOf(projects.p2!), findItem(projects.p2!, 'Login')?.id]).toEqual(['', 'Inbox[Auth[Login]]', 'Login']);
    expect((shell.calls.at(-1)!.args as { projects: Project[] }).projects.map((p) => p.id)).toEqual(['p1', 'p2']);
  });

  it.each<[string, AnswerTable, string | null]>([
    ['a folder that is not one of the target', { ...echoSave, get_project: projectOf(['Inbox'], 'p2') }, 'The item could not be moved there'],
    ['a failing save', { get_project: target, save_projects: failWith({ code: 'store', message: 'disk full' }) }, 'disk full'],
    ['a target that cannot be read', { get_project: failWith({ code: 'store', message: 'locked' }) }, 'locked'],
  ])('leaves both projects as they were for %s', async (_, answers, error) => {
    const store = storeWith(projectOf([['Auth', 'Login']]), answers);
    expect(await store.getState().moveToProject('p1', 'Auth', 'p2', 'Inbox')).toBe(false);
    const { projects } = store.getState();
    expect([shapeOf(projects.p1!), projects.p2 && shapeOf(projects.p2), store.getState().error]).toEqual([
      'Auth[Login]',
      error === 'locked' ? undefined : shapeOf(answers.get_project as Project),
      error,
    ]);
  });
});

describe('opening, refreshing and removing', () => {
  it('drops a vanished project without an error line, and any other failure with one', async () => {
    const store = storeWith(projectOf([]), { get_project: failWith({ code: 'notFound', message: 'project p1 not found' }) });
    expect(await store.getState().refresh('p1')).toBeNull();
    expect([store.getState().projects.p1, store.getState().error]).toEqual([undefined, null]);
    shell.uninstall();
    shell = installFakeShell({ get_project: failWith({ code: 'store', message: 'locked' }) });
    expect(await store.getState().open('p1')).toBeNull();
    expect(store.getState().error).toBe('locked');
  });

  it('opens many at once into the cache in one change, a failing one left out with its error', async () => {
    const store = storeWith(projectOf([], 'p1', 'Cached'), {
      get_project: ({ id }: { id: string }) => {
        if (id === 'p3') return failWith({ code: 'store', message: 'locked' });
        return projectOf([], id, `Read ${id}`);
      },
    });
    let changes = 0;
    store.subscribe(() => ++changes);
    const opened = await store.getState().openAll(['p1', 'p2', 'p3', 'p4', 'p2']);
    expect(opened.map((p) => p?.name ?? null)).toEqual(['Cached', 'Read p2', null, 'Read p4', 'Read p2']);
    expect([changes, Object.keys(store.getState().projects).sort(), store.getState().error]).toEqual([1, ['p1', 'p2', 'p4'], 'locked']);
    expect(shell.calls.filter((c) => c.name === 'get_project').map((c) => c.args)).toEqual([{ id: 'p2' }, { id: 'p3' }, { id: 'p4' }]);
  });

  it('creates and selects a project, and selects the first remaining one when it is removed', async () => {
    shell = installFakeShell({ create_project: projectOf([], 'p9', 'Zeta'), delete_project: null, list_projects: [summary('p3', 'Alpha')] });
    const store = createProjectsStore();
    await store.getState().loadSummaries();
    await store.getState().create('Zeta');
    expect([store.getState().currentId, store.getState().summaries.map((s) => s.id)]).toEqual(['p9', ['p3', 'p9']]);
    expect(await store.getState().remove('p9')).toBe(true);
    expect([store.getState().currentId, store.getState().projects.p9, window.localStorage.getItem(PREF_KEYS.activeProjectId)]).toEqual([
      'p3',
      undefined,
      'p3',
    ]);
  });

  it('keeps only the named project when the cache is invalidated', () => {
    shell = installFakeShell();
    const store = createProjectsStore();
    store.getState().add(projectOf([], 'p1'));
    store.getState().add(projectOf([], 'p2'));
    store.getState().invalidate('p2');
    expect(Object.keys(store.getState().projects)).toEqual(['p2']);
  });
});

describe('item actions', () => {
  it('adds new items at the end of their parent and duplicates a request directly below it', async () => {
    const store = storeWith(projectOf([['Auth', 'Login', 'Logout'], 'Health']));
    const folder = await addItem(store, 'p1', null, 'folder');
    const request = await addItem(store, 'p1', 'Auth', 'request');
    const copy = await duplicateItem(store, 'p1', 'Login');
    expect(shapeOf(store.getState().projects.p1!)).toBe('Auth[Login Login Copy Logout New request] Health New folder[]');
    expect([folder?.type, request?.type, copy?.type]).toEqual(['folder', 'request', 'request']);
    expect(await duplicateItem(store, 'p1', 'Auth')).toBeNull();
  });
});
