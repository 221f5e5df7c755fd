// Everything the work area shows is a tab. The tabs of every project are
// kept at once; those of the shown project are on view, with the one that
// was last active in it. A request tab keeps the user's edits (draft) apart
// from the request as last stored (saved), and, once someone else's save
// has replaced the request the edits began from, that one too (base), so
// that saving the edits over the other save is never done unawares.

import { useRef } from 'react';
import { create } from 'zustand';
import type { RequestItem, RequestRun } from '../model';

export interface RequestTab {
  kind: 'request';
  key: string;
  projectId: string;
  requestId: string;
  draft: RequestItem;
  saved: RequestItem;
  // The request as it was opened or last saved here, while the stored one
  // has moved on from it; absent while saved is that request.
  base?: RequestItem;
  run: RequestRun | null;
  // What the views derive from the run alone, kept beside it (see
  // RunDerived); a new one with every run.
  derived?: RunDerived;
  sending: boolean;
  section?: string;
}

// The work a view derives from a run and nothing else (the text of a
// large body, the lines of its views), done once per run rather than at
// every showing of the tab: the view that does it fills this in as it
// goes, without a change of the store, and it goes with the run it was
// made for. The store holds it without reading it; the module of the view
// adds its members here, as for ViewStates.
// eslint-disable-next-line @typescript-eslint/no-empty-object-type -- the viewer's module fills it in
export interface RunDerived {}

export type ProjectViewKind = 'runner' | 'suites' | 'projectSettings' | 'environments';

// What names the view of each kind of view tab.
interface ViewPlaces extends Record<ProjectViewKind, { projectId: string }> {
  folderSettings: { projectId: string; folderId: string };
  members: { workspaceId: string };
  invites: object;
}

export type ViewKind = keyof ViewPlaces;
export type ViewRecordOf<K extends ViewKind> = { kind: K } & ViewPlaces[K];
export type ViewRecord = { [K in ViewKind]: ViewRecordOf<K> }[ViewKind];

// What a view keeps in its tab, by the kind of tab: work that outlives the
// view while the tab is open (unsaved edits, a run going on). The store
// holds it without reading it. The module of each view adds its kind's
// entry here, and so reads and writes it typed:
//
//   declare module '../../state/tabs' {
//     interface ViewStates {
//       suites: SuitesViewState;
//     }
//   }
//
// eslint-disable-next-line @typescript-eslint/no-empty-object-type -- each view's module fills it in
export interface ViewStates {}

type ViewStateOf<K extends ViewKind> = K extends keyof ViewStates ? ViewStates[K] : never;

// A view's tab, with the state its view keeps there (none until the view
// first keeps some); unsaved marks the tab dirty like a request's edits.
export type ViewTabOf<K extends ViewKind> = ViewRecordOf<K> & { key: string; viewState?: ViewStateOf<K>; unsaved?: boolean };
export type ViewTab = { [K in ViewKind]: ViewTabOf<K> }[ViewKind];
export type Tab = RequestTab | ViewTab;
export type ProjectTab = Extract<Tab, { projectId: string }>;
export type ProjectViewTab = Exclude<ProjectTab, RequestTab>;
export type GlobalTab = Extract<Tab, { kind: 'members' | 'invites' }>;

export interface TabsState {
  projectId: string | null;
  tabs: ProjectTab[];
  activeId: string | null;
  activeByProject: Record<string, string>;
  globalTabs: GlobalTab[];
  activeGlobalId: string | null;
  // The request just made whose URL field takes the focus once its editor
  // shows, so that what is typed next goes there; null when none.
  focusUrlOf: string | null;
  showProject: (projectId: string | null) => void;
  open: (projectId: string, request: RequestItem) => void;
  // As open, for a request just made (new or a copy): its URL field takes
  // the focus when its editor shows.
  openMade: (projectId: string, request: RequestItem) => void;
  // The URL field of that request took the focus.
  urlFocused: (requestId: string) => void;
  openView: (view: ViewRecord) => void;
  close: (key: string) => void;
  closeOthers: (key: string) => void;
  closeAll: () => void;
  activate: (key: string) => void;
  updateDraft: (requestId: string, change: (draft: RequestItem) => RequestItem) => void;
  markSaved: (requestId: string, request: RequestItem) => void;
  setSending: (requestId: string, sending: boolean) => void;
  setRun: (requestId: string, run: RequestRun) => void;
  setSection: (requestId: string, section: string) => void;
  // The view tab of that key as `change` makes it; nothing once it is gone.
  updateView: (key: string, change: (tab: ProjectViewTab) => ProjectViewTab) => void;
  closeRequests: (ids: string[]) => void;
  moveToProject: (ids: string[], projectId: string) => void;
  closeProject: (projectId: string) => void;
  rename: (requestId: string, name: string) => void;
  syncSaved: (projectId: string, requests: RequestItem[]) => void;
}

export function viewKey(view: ViewRecord): string {
  switch (view.kind) {
    case 'folderSettings':
      return `folderSettings:${view.folderId}`;
    case 'members':
      return `members:${view.workspaceId}`;
    case 'invites':
      return 'invites';
    default:
      return `${view.kind}:${view.projectId}`;
  }
}

export const isGlobalTab = (tab: Tab): tab is GlobalTab => tab.kind === 'members' || tab.kind === 'invites';

// Two values are the same while their JSON texts are: the same values with
// members in another order count as a change.
export const sameJson = (a: unknown, b: unknown): boolean => JSON.stringify(a) === JSON.stringify(b);

// Dirty is sameJson of the edits and the saved request, found without
// writing the texts: an edit shares every part it did not touch with the
// saved request, so the walk stops at once on those, and a keystroke in a
// long script costs a comparison of one string, not two long texts.
export function sameJsonText(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a === 'number' && typeof b === 'number') return !Number.isFinite(a) && !Number.isFinite(b);
  // Two texts, or two of another plain kind, that differ.
  if (typeof a === typeof b && typeof a !== 'object') return false;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return JSON.stringify(a) === JSON.stringify(b);
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  if (Array.isArray(a) && Array.isArray(b)) {
    if (a.length !== b.length) return false;
    // A member JSON leaves out is written as null inside an array.
    const item = (v: unknown) => (v === undefined || typeof v === 'function' || typeof v === 'symbol' ? null : v);
    return a.every((v, i) => sameJsonText(item(v), item(b[i])));
  }
  if ('toJSON' in a || 'toJSON' in b) return JSON.stringify(a) === JSON.stringify(b);
  const written = (o: object) => Object.entries(o).filter(([, v]) => v !== undefined && typeof v !== 'function' && typeof v !== 'symbol');
  const x = written(a);
  const y = written(b);
  return x.length === y.length && x.every(([k, v], i) => k === y[i]![0] && sameJsonText(v, y[i]![1]));
}

export const isDirty = (tab: Tab): boolean => (tab.kind === 'request' ? !sameJsonText(tab.draft, tab.saved) : tab.unsaved === true);

// The stored request changed under the user's edits: saving them would
// replace that change.
export const changedElsewhere = (tab: RequestTab): boolean => tab.base !== undefined && isDirty(tab);

// Draft and saved both `request`: the tab is clean and has no base apart.
function settled({ base: _, ...tab }: RequestTab, request: RequestItem): RequestTab {
  return { ...tab, draft: request, saved: request };
}

// A tab given the stored request. A clean one shows it. A dirty one keeps
// its edits and the request they began from; the examples are saved apart
// from the edits, so both take the stored ones.
function withStored(tab: RequestTab, stored: RequestItem): RequestTab {
  if (!isDirty(tab)) return settled(tab, stored);
  const { base: before, ...rest } = tab;
  const draft = { ...tab.draft, examples: stored.examples };
  const base = { ...(before ?? tab.saved), examples: stored.examples };
  const next: RequestTab = { ...rest, draft, saved: stored };
  return sameJson(base, stored) || sameJson(draft, stored) ? next : { ...next, base };
}

type Slice = Pick<TabsState, 'projectId' | 'tabs' | 'activeId' | 'activeByProject' | 'globalTabs' | 'activeGlobalId'>;

export function shownTabs(s: Pick<TabsState, 'projectId' | 'tabs'>): ProjectTab[] {
  return s.tabs.filter((t) => t.projectId === s.projectId);
}

// The active global tab while one is set, else the shown project's.
export function activeTab(s: Slice): Tab | undefined {
  if (s.activeGlobalId !== null) return s.globalTabs.find((t) => t.key === s.activeGlobalId);
  return s.activeId === null ? undefined : s.tabs.find((t) => t.key === s.activeId && t.projectId === s.projectId);
}

// Any tab by its key, a project's or a global one.
export const selectTab = (key: string) => (s: Pick<TabsState, 'tabs' | 'globalTabs'>): Tab | undefined =>
  s.tabs.find((t) => t.key === key) ?? s.globalTabs.find((t) => t.key === key);

// Whether two states of a tab differ in the texts of its scripts and its
// description alone, with the tab as dirty in both. The editors of those
// texts keep them and read them from the store themselves, so that a key
// typed in a long script or description leaves the rest of the request's
// view alone.
export function sameButEditorTexts(a: Tab | undefined, b: Tab | undefined): boolean {
  if (a === b) return true;
  if (a === undefined || b === undefined || a.kind !== 'request' || b.kind !== 'request') return false;
  return sameExcept(a, b, ['draft']) && sameExcept(a.draft, b.draft, ['scripts', 'description']) && isDirty(a) === isDirty(b);
}

// Whether two records hold the same members, each the same value, but for
// the members named.
export function sameExcept<T extends object>(x: T, y: T, except: (keyof T)[]): boolean {
  const keys = Object.keys(x) as (keyof T)[];
  return keys.length === Object.keys(y).length && keys.every((k) => except.includes(k) || x[k] === y[k]);
}

// A tab of the store by its key, the same object again while it changed in
// its editors' own texts alone (see sameButEditorTexts).
export function useTabOutsideTexts(key: string): Tab | undefined {
  const held = useRef<Tab | undefined>(undefined);
  return useTabsStore((s) => {
    const tab = selectTab(key)(s);
    if (!sameButEditorTexts(held.current, tab)) held.current = tab;
    return held.current;
  });
}

const lastTabOf = (tabs: ProjectTab[], projectId: string | null) => {
  for (let i = tabs.length - 1; i >= 0; --i) if (tabs[i]!.projectId === projectId) return tabs[i]!.key;
  return null;
};

// Setting the shown project's active tab also remembers it for that project.
function withActive(s: Slice, tabs: ProjectTab[], activeId: string | null): Partial<Slice> {
  const activeByProject = { ...s.activeByProject };
  if (s.projectId !== null) {
    if (activeId === null) delete activeByProject[s.projectId];
    else activeByProject[s.projectId] = activeId;
  }
  return { tabs, activeId, activeByProject };
}

// After tabs went away: the active one stays while it is still a tab of the
// shown project, else the last tab of that project.
function keepOrLast(s: Slice, tabs: ProjectTab[]): Partial<Slice> {
  const stays = s.activeId !== null && tabs.some((t) => t.key === s.activeId && t.projectId === s.projectId);
  return withActive(s, tabs, stays ? s.activeId : lastTabOf(tabs, s.projectId));
}

export function createTabsStore() {
  return create<TabsState>()((set) => {
    const mapRequest = (requestId: string, change: (tab: RequestTab) => RequestTab) =>
      set((s) => ({ tabs: s.tabs.map((t) => (t.kind === 'request' && t.requestId === requestId ? change(t) : t)) }));

    const opened = (s: TabsState, projectId: string, request: RequestItem): Partial<TabsState> => {
      const existing = s.tabs.find((t) => t.key === request.id);
      // A tab that exists keeps its edits; it shows with its own project.
      const shown = existing?.projectId ?? projectId;
      const tabs: ProjectTab[] = existing
        ? s.tabs
        : [...s.tabs, { kind: 'request', key: request.id, projectId, requestId: request.id, draft: request, saved: request, run: null, sending: false }];
      const next = { ...s, projectId: shown };
      return { projectId: shown, activeGlobalId: null, ...withActive(next, tabs, request.id) };
    };

    return {
      projectId: null,
      tabs: [],
      activeId: null,
      activeByProject: {},
      globalTabs: [],
      activeGlobalId: null,
      focusUrlOf: null,

      showProject(projectId) {
        set((s) => {
          if (s.projectId === projectId) return {};
          const remembered = projectId === null ? undefined : s.activeByProject[projectId];
          const exists = remembered !== undefined && s.tabs.some((t) => t.key === remembered && t.projectId === projectId);
          return { projectId, activeId: exists ? remembered : lastTabOf(s.tabs, projectId) };
        });
      },

      open(projectId, request) {
        set((s) => opened(s, projectId, request));
      },

      openMade(projectId, request) {
        set((s) => ({ ...opened(s, projectId, request), focusUrlOf: request.id }));
      },

      urlFocused(requestId) {
        set((s) => (s.focusUrlOf === requestId ? { focusUrlOf: null } : {}));
      },

      openView(view) {
        const key = viewKey(view);
        set((s) => {
          if (view.kind === 'members' || view.kind === 'invites') {
            const globalTabs = s.globalTabs.some((t) => t.key === key) ? s.globalTabs : [...s.globalTabs, { ...view, key }];
            return { globalTabs, activeGlobalId: key };
          }
          const existing = s.tabs.find((t) => t.key === key);
          const tabs = existing ? s.tabs : [...s.tabs, { ...view, key }];
          const next = { ...s, projectId: view.projectId };
          return { projectId: view.projectId, activeGlobalId: null, ...withActive(next, tabs, key) };
        });
      },

      close(key) {
        set((s) => {
          if (s.globalTabs.some((t) => t.key === key)) {
            const globalTabs = s.globalTabs.filter((t) => t.key !== key);
            const activeGlobalId = s.activeGlobalId === key ? (globalTabs.at(-1)?.key ?? null) : s.activeGlobalId;
            return { globalTabs, activeGlobalId };
          }
          const tabs = s.tabs.filter((t) => t.key !== key);
          if (tabs.length === s.tabs.length) return {};
          return s.activeId === key ? withActive(s, tabs, lastTabOf(tabs, s.projectId)) : { tabs };
        });
      },

      closeOthers(key) {
        set((s) => {
          const tabs = s.tabs.filter((t) => t.projectId !== s.projectId || t.key === key);
          const globalTabs = s.globalTabs.filter((t) => t.key === key);
          if (globalTabs.length > 0) return { globalTabs, activeGlobalId: key, ...withActive(s, tabs, null) };
          return { globalTabs, activeGlobalId: null, ...withActive(s, tabs, tabs.some((t) => t.key === key) ? key : null) };
        });
      },

      closeAll() {
        set((s) => ({ globalTabs: [], activeGlobalId: null, ...withActive(s, s.tabs.filter((t) => t.projectId !== s.projectId), null) }));
      },

      activate(key) {
        set((s) => {
          if (s.globalTabs.some((t) => t.key === key)) return { activeGlobalId: key };
          if (!s.tabs.some((t) => t.key === key && t.projectId === s.projectId)) return {};
          return { activeGlobalId: null, ...withActive(s, s.tabs, key) };
        });
      },

      updateDraft: (requestId, change) => mapRequest(requestId, (t) => ({ ...t, draft: change(t.draft) })),
      markSaved: (requestId, request) => mapRequest(requestId, (t) => settled(t, request)),
      setSending: (requestId, sending) => mapRequest(requestId, (t) => ({ ...t, sending })),
      setRun: (requestId, run) => mapRequest(requestId, (t) => ({ ...t, run, derived: {} })),
      setSection: (requestId, section) => mapRequest(requestId, (t) => ({ ...t, section })),
      updateView: (key, change) =>
        set((s) => {
          const i = s.tabs.findIndex((t) => t.key === key);
          const tab = s.tabs[i];
          if (tab === undefined || tab.kind === 'request') return {};
          const next = change(tab);
          return next === tab ? {} : { tabs: s.tabs.map((t, j) => (j === i ? next : t)) };
        }),

      closeRequests(ids) {
        const gone = new Set(ids);
        set((s) =>
          keepOrLast(
            s,
            s.tabs.filter((t) => !((t.kind === 'request' && gone.has(t.requestId)) || (t.kind === 'folderSettings' && gone.has(t.folderId)))),
          ),
        );
      },

      moveToProject(ids, projectId) {
        const moved = new Set(ids);
        set((s) =>
          keepOrLast(
            s,
            s.tabs.map((t) =>
              (t.kind === 'request' && moved.has(t.requestId)) || (t.kind === 'folderSettings' && moved.has(t.folderId)) ? { ...t, projectId } : t,
            ),
          ),
        );
      },

      closeProject(projectId) {
        set((s) => {
          const { [projectId]: _, ...activeByProject } = s.activeByProject;
          return keepOrLast({ ...s, activeByProject }, s.tabs.filter((t) => t.projectId !== projectId));
        });
      },

      rename: (requestId, name) =>
        mapRequest(requestId, (t) => ({
          ...t,
          draft: { ...t.draft, name },
          saved: { ...t.saved, name },
          ...(t.base ? { base: { ...t.base, name } } : {}),
        })),

      syncSaved(projectId, requests) {
        const stored = new Map(requests.map((r) => [r.id, r]));
        set((s) => {
          const tabs: ProjectTab[] = [];
          for (const t of s.tabs) {
            if (t.kind !== 'request' || t.projectId !== projectId) {
              tabs.push(t);
              continue;
            }
            const request = stored.get(t.requestId);
            if (request) {
              tabs.push(withStored(t, request));
            } else if (isDirty(t)) {
              // Deleted elsewhere: edits are never dropped without asking.
              tabs.push(t);
            }
          }
          return keepOrLast(s, tabs);
        });
      },
    };
  });
}

export type TabsStore = ReturnType<typeof createTabsStore>;

export const useTabsStore = createTabsStore();
