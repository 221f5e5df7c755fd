// The environments view keeps its unsaved work in its tab: the edit of each
// environment opened in it and of the globals, beside their current
// values. The work outlives the view while the tab is open, and the tab is
// dirty while any of it differs from what it started from.

import type { Environment, LocalValues, Variable } from '../../model';
import { sameJson, useEnvironmentsStore, useTabsStore } from '../../state';
import type { TabsState } from '../../state';
import { valuesEdited } from './currentValues';

export interface EnvironmentDraft {
  edit: Environment;
  // The version the edit started from, or the last one saved.
  base: Environment;
  values: LocalValues;
  // The current values as loaded or last saved.
  valuesBase: LocalValues;
}

export interface GlobalsDraft {
  // None until the first edit: the store's globals are shown.
  edit: Variable[] | null;
  values: LocalValues;
  valuesBase: LocalValues;
}

export interface EnvironmentsViewState {
  openId: string | null;
  drafts: Record<string, EnvironmentDraft>;
  globals: GlobalsDraft;
}

declare module '../../state/tabs' {
  interface ViewStates {
    environments: EnvironmentsViewState;
  }
}

export const initialViewState = (): EnvironmentsViewState => ({ openId: null, drafts: {}, globals: { edit: null, values: {}, valuesBase: {} } });

export const copyEnvironment = (environment: Environment): Environment => ({
  ...environment,
  variables: environment.variables.map((v) => ({ ...v })),
});

export const draftFrom = (environment: Environment): EnvironmentDraft => ({
  edit: copyEnvironment(environment),
  base: environment,
  values: {},
  valuesBase: {},
});

export const draftDirty = (draft: EnvironmentDraft): boolean => !sameJson(draft.edit, draft.base) || valuesEdited(draft);
export const globalsDirty = (draft: GlobalsDraft, stored: Variable[]): boolean =>
  (draft.edit !== null && !sameJson(draft.edit, stored)) || valuesEdited(draft);

export function hasUnsavedWork(state: EnvironmentsViewState, storedGlobals: Variable[]): boolean {
  return Object.values(state.drafts).some(draftDirty) || globalsDirty(state.globals, storedGlobals);
}

// The tab's state as kept, none before the view first keeps one.
export const selectViewState =
  (tabKey: string) =>
  (s: Pick<TabsState, 'tabs'>): EnvironmentsViewState | undefined => {
    const tab = s.tabs.find((t) => t.key === tabKey);
    return tab?.kind === 'environments' ? tab.viewState : undefined;
  };

export function readViewState(tabKey: string): EnvironmentsViewState | null {
  const tab = useTabsStore.getState().tabs.find((t) => t.key === tabKey);
  if (!tab || tab.kind !== 'environments') return null;
  return tab.viewState ?? initialViewState();
}

// Applies a change to the tab's latest state (answers that arrive late see
// what the user did meanwhile); nothing once the tab is gone.
export function updateViewState(tabKey: string, change: (state: EnvironmentsViewState) => EnvironmentsViewState): void {
  useTabsStore.getState().updateView(tabKey, (tab) => {
    if (tab.kind !== 'environments') return tab;
    const state = tab.viewState ?? initialViewState();
    const next = change(state);
    if (next === state) return tab;
    return { ...tab, viewState: next, unsaved: hasUnsavedWork(next, useEnvironmentsStore.getState().globals) };
  });
}

export function updateDraft(tabKey: string, id: string, change: (draft: EnvironmentDraft) => EnvironmentDraft): void {
  updateViewState(tabKey, (state) => {
    const draft = state.drafts[id];
    return draft ? { ...state, drafts: { ...state.drafts, [id]: change(draft) } } : state;
  });
}

export function updateGlobals(tabKey: string, change: (draft: GlobalsDraft) => GlobalsDraft): void {
  updateViewState(tabKey, (state) => ({ ...state, globals: change(state.globals) }));
}
