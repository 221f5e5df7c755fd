import { describe, expect, it } from 'vitest';
import { requestNamed } from '../test/documents';
import type { RequestItem } from '../model';
import { activeTab, changedElsewhere, createTabsStore, isDirty, sameJsonText, shownTabs } from './tabs';
import type { RequestTab, TabsState } from './tabs';

// Project A has the request tabs a1 a2 a3 and a runner, B has b1; A is
// shown with a2 active.
function fixture() {
  const store = createTabsStore();
  const s = () => store.getState();
  s().open('A', requestNamed('a1'));
  s().open('A', requestNamed('a2'));
  s().open('A', requestNamed('a3'));
  s().openView({ kind: 'runner', projectId: 'A' });
  s().open('B', requestNamed('b1'));
  s().showProject('A');
  s().activate('a2');
  return store;
}

const view = (s: TabsState) => [shownTabs(s).map((t) => t.key).join(' '), activeTab(s)?.key ?? null];

describe('TabsStore', () => {
  it.each<[string, (s: TabsState) => void, string, string | null]>([
    ['closing the active tab activates the last tab, not a neighbour', (s) => s.close('a2'), 'a1 a3 runner:A', 'runner:A'],
    ['closing another tab keeps the active one', (s) => s.close('a1'), 'a2 a3 runner:A', 'a2'],
    ['closing other tabs keeps the one and activates it', (s) => s.closeOthers('a3'), 'a3', 'a3'],
    ['closing all tabs leaves none active', (s) => s.closeAll(), '', null],
    ['closing deleted requests keeps the active one', (s) => s.closeRequests(['a1', 'a3']), 'a2 runner:A', 'a2'],
    ['closing the active request falls back to the last tab', (s) => s.closeRequests(['a2']), 'a1 a3 runner:A', 'runner:A'],
    ['moving the active request away falls back to the last tab', (s) => s.moveToProject(['a2', 'x'], 'B'), 'a1 a3 runner:A', 'runner:A'],
    ['moving another request keeps the active one', (s) => s.moveToProject(['a1'], 'B'), 'a2 a3 runner:A', 'a2'],
    ['closing another project keeps the shown tabs', (s) => s.closeProject('B'), 'a1 a2 a3 runner:A', 'a2'],
    ['closing the shown project leaves nothing', (s) => s.closeProject('A'), '', null],
    ['a clean tab deleted elsewhere closes', (s) => s.syncSaved('A', [requestNamed('a1'), requestNamed('a3')]), 'a1 a3 runner:A', 'runner:A'],
    [
      'a dirty tab deleted elsewhere stays',
      (s) => {
        s.updateDraft('a2', (d) => ({ ...d, url: 'https://x.test' }));
        s.syncSaved('A', []);
      },
      'a2 runner:A',
      'a2',
    ],
  ])('%s', (_, act, shown, active) => {
    const store = fixture();
    act(store.getState());
    expect(view(store.getState())).toEqual([shown, active]);
  });

  it('brings back each project’s last active tab, or its last tab once that one has closed', () => {
    const store = fixture();
    const s = () => store.getState();
    s().showProject('B');
    expect(view(s())).toEqual(['b1', 'b1']);
    s().showProject('A');
    expect(activeTab(s())?.key).toBe('a2');
    s().showProject('B');
    s().closeRequests(['a2']);
    s().showProject('A');
    expect(activeTab(s())?.key).toBe('runner:A');
  });

  it('keeps a global tab active across projects until a project tab is chosen', () => {
    const store = fixture();
    const s = () => store.getState();
    s().openView({ kind: 'invites' });
    s().openView({ kind: 'members', workspaceId: 'w1' });
    s().activate('invites');
    s().showProject('B');
    expect(activeTab(s())?.key).toBe('invites');
    s().close('invites');
    expect(activeTab(s())?.key).toBe('members:w1');
    s().activate('b1');
    expect([activeTab(s())?.key, s().globalTabs.length]).toEqual(['b1', 1]);
    s().closeOthers('b1');
    expect([view(s()), s().globalTabs.length]).toEqual([['b1', 'b1'], 0]);
  });

  it('gives the URL field of a request just made the focus once, and only that one', () => {
    const s = fixture().getState;
    s().openMade('A', requestNamed('n1'));
    expect([activeTab(s())?.key, s().focusUrlOf]).toEqual(['n1', 'n1']);
    s().urlFocused('a1');
    expect(s().focusUrlOf).toBe('n1');
    s().urlFocused('n1');
    s().open('A', requestNamed('n2'));
    expect([activeTab(s())?.key, s().focusUrlOf]).toEqual(['n2', null]);
  });

  it('opens a request that has a tab with its edits, not the stored request', () => {
    const store = fixture();
    const s = () => store.getState();
    s().updateDraft('a1', (d) => ({ ...d, method: 'POST' }));
    s().open('A', requestNamed('a1'));
    const tab = activeTab(s());
    expect(tab?.kind === 'request' && [tab.draft.method, isDirty(tab)]).toEqual(['POST', true]);
  });

  it('takes the stored version into a clean tab and only the examples into a dirty one', () => {
    const store = fixture();
    const s = () => store.getState();
    s().updateDraft('a1', (d) => ({ ...d, url: 'https://edited.test' }));
    const example = { id: 'e1', name: 'ok', request: { method: 'GET', url: '', headers: [], body: { mode: 'none' as const } }, status: 200, headers: [], body: '', savedAt: '' };
    s().syncSaved('A', [
      { ...requestNamed('a1'), description: 'stored', examples: [example] },
      { ...requestNamed('a3'), description: 'stored' },
    ]);
    // a2 was clean and is not among the stored requests: it closed.
    const [a1, a3] = shownTabs(s());
    expect(a1?.kind === 'request' && [a1.draft.url, a1.draft.description, a1.draft.examples, isDirty(a1)]).toEqual([
      'https://edited.test',
      '',
      [example],
      true,
    ]);
    expect(a3?.kind === 'request' && [a3.draft.description, isDirty(a3)]).toEqual(['stored', false]);
  });

  it('counts members in another order as a change, and a rename from the tree as none', () => {
    const store = fixture();
    const s = () => store.getState();
    s().updateDraft('a1', ({ name, id, ...rest }) => ({ id, name, ...rest }));
    s().rename('a3', 'Renamed');
    const [a1, , a3] = shownTabs(s());
    expect([isDirty(a1!), isDirty(a3!), a3?.kind === 'request' && a3.draft.name]).toEqual([true, false, 'Renamed']);
  });

  // a1 was opened as stored; "edit" is the user's own change of its URL,
  // "stored" what a reload brings after someone else's save.
  describe('another save under the edits', () => {
    const opened = requestNamed('a1');
    const by = (over: Partial<RequestItem>): RequestItem => ({ ...opened, ...over });
    const example = { id: 'e1', name: 'ok', request: { method: 'GET', url: '', headers: [], body: { mode: 'none' as const } }, status: 200, headers: [], body: '', savedAt: '' };
    type Step = ['edit', string] | ['stored', RequestItem] | ['save'] | ['discard'] | ['rename', string];
    const steps = (store: ReturnType<typeof createTabsStore>, list: Step[]) => {
      for (const step of list) {
        const s = store.getState();
        const tab = s.tabs.find((t): t is RequestTab => t.kind === 'request' && t.requestId === 'a1')!;
        if (step[0] === 'edit') s.updateDraft('a1', (d) => ({ ...d, url: step[1] }));
        else if (step[0] === 'stored') s.syncSaved('A', [step[1]]);
        else if (step[0] === 'save') s.markSaved('a1', tab.draft);
        else if (step[0] === 'discard') s.markSaved('a1', tab.saved);
        else s.rename('a1', step[1]);
      }
    };
    it.each<[string, Step[], { notice: boolean; dirty: boolean; url: string; description: string; name?: string }]>([
      ['a clean tab takes the new version silently', [['stored', by({ description: 'A' })]], { notice: false, dirty: false, url: '', description: 'A' }],
      ['edits under a changed request are told', [['edit', '/mine'], ['stored', by({ description: 'A' })]], { notice: true, dirty: true, url: '/mine', description: '' }],
      ['a reload that left the request as it was tells nothing', [['edit', '/mine'], ['stored', by({})]], { notice: false, dirty: true, url: '/mine', description: '' }],
      ['an example saved elsewhere is no change of the request', [['edit', '/mine'], ['stored', by({ examples: [example] })]], { notice: false, dirty: true, url: '/mine', description: '' }],
      ['the same change made elsewhere leaves the tab clean', [['edit', '/mine'], ['stored', by({ url: '/mine' })]], { notice: false, dirty: false, url: '/mine', description: '' }],
      [
        'a second change elsewhere still counts from the opened request',
        [['edit', '/mine'], ['stored', by({ description: 'A' })], ['stored', by({ description: 'A2' })]],
        { notice: true, dirty: true, url: '/mine', description: '' },
      ],
      ['a change undone elsewhere is nothing to tell', [['edit', '/mine'], ['stored', by({ description: 'A' })], ['stored', by({})]], { notice: false, dirty: true, url: '/mine', description: '' }],
      ['saving over it makes the tab clean and quiet', [['edit', '/mine'], ['stored', by({ description: 'A' })], ['save']], { notice: false, dirty: false, url: '/mine', description: '' }],
      ['discarding takes the other save', [['edit', '/mine'], ['stored', by({ description: 'A' })], ['discard']], { notice: false, dirty: false, url: '', description: 'A' }],
      [
        'a rename from the tree keeps the notice and names all three alike',
        [['edit', '/mine'], ['stored', by({ description: 'A' })], ['rename', 'Renamed'], ['stored', by({ description: 'A', name: 'Renamed' })]],
        { notice: true, dirty: true, url: '/mine', description: '', name: 'Renamed' },
      ],
      [
        'a rename from the tree under edits is no change elsewhere',
        [['edit', '/mine'], ['rename', 'Renamed'], ['stored', by({ name: 'Renamed' })]],
        { notice: false, dirty: true, url: '/mine', description: '', name: 'Renamed' },
      ],
      ['edits made after the other save was taken in are no change elsewhere', [['stored', by({ description: 'A' })], ['edit', '/mine']], { notice: false, dirty: true, url: '/mine', description: 'A' }],
    ])('%s', (_, list, want) => {
      const store = fixture();
      steps(store, list);
      const tab = store.getState().tabs.find((t): t is RequestTab => t.kind === 'request' && t.requestId === 'a1')!;
      expect({ notice: changedElsewhere(tab), dirty: isDirty(tab), url: tab.draft.url, description: tab.draft.description, name: tab.draft.name }).toEqual({
        name: 'a1',
        ...want,
      });
      if (want.name) expect([tab.saved.name, tab.base?.name ?? want.name]).toEqual([want.name, want.name]);
    });
  });
});

// The dirty check compares without writing the texts; it must answer as
// comparing JSON.stringify's texts does, for the values a request can hold
// and for the odd ones JSON writes in its own way.
describe('comparing as JSON texts', () => {
  it('agrees with comparing the written texts on 5,000 seeded pairs', () => {
    let seed = 7;
    const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
    const pick = <T,>(list: T[]): T => list[Math.floor(random() * list.length)]!;
    const leaf = () => pick<unknown>(['', 'a', 'GET', 0, -0, 1, 2.5, NaN, Infinity, true, false, null, undefined]);
    const value = (depth: number): unknown => {
      const kind = depth > 3 ? 0 : Math.floor(random() * 3);
      if (kind === 0) return leaf();
      if (kind === 1) return Array.from({ length: Math.floor(random() * 3) }, () => value(depth + 1));
      const keys = ['url', 'name', 'body', 'url2'].filter(() => random() < 0.6);
      return Object.fromEntries(keys.map((k) => [k, value(depth + 1)]));
    };
    // The second value: the same, reordered, with one part changed, or new.
    const variant = (v: unknown): unknown => {
      const r = random();
      if (r < 0.3) return v;
      if (r < 0.45 && v && typeof v === 'object' && !Array.isArray(v)) return Object.fromEntries(Object.entries(v).reverse());
      if (r < 0.75 && v && typeof v === 'object') {
        if (Array.isArray(v)) return v.map((x) => (random() < 0.3 ? variant(x) : x));
        return Object.fromEntries(Object.entries(v).map(([k, x]) => [k, random() < 0.3 ? variant(x) : x]));
      }
      return value(1);
    };
    let differing = 0;
    for (let i = 0; i < 5000; ++i) {
      const a = value(0);
      const b = variant(a);
      const texts = JSON.stringify(a) === JSON.stringify(b);
      if (!texts) differing += 1;
      expect([i, sameJsonText(a, b)]).toEqual([i, texts]);
    }
    expect(differing).toBeGreaterThan(1000);
  });
});

