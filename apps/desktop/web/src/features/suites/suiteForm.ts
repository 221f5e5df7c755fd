// The suite editor's input, kept in the suites tab so that it outlives the
// view while the tab is open; the tab is dirty while it differs from what
// was last loaded or saved.

import type { DataRow, Suite, SuiteInput, SuiteNotify } from '../../model';
import { sameJson, useTabsStore } from '../../state';
import type { TabsState } from '../../state';
import { delayOf, iterationsOf } from '../runner';
import type { RunnableRequest } from '../runner';
import { recipientsOf } from './texts';

export interface SuiteForm {
  name: string;
  environmentId: string | null;
  // null: every request ticked.
  requestIds: string[] | null;
  iterationsText: string;
  delayText: string;
  data: DataRow[];
  schedule: string | null;
  enabled: boolean;
  recipientsText: string;
  notify: SuiteNotify;
}

export interface EditorState {
  // Changes at every opening, so that each opening starts a fresh form.
  opening: number;
  // The suite being edited, none for a new one; its version is the one a
  // save starts from.
  suite: Suite | null;
  form: SuiteForm;
  // The form as last loaded or saved.
  base: SuiteForm;
  // The server's suite after a refused save, which "Discard my changes"
  // takes.
  conflict: Suite | null;
  // The name of the data file chosen last in this form; none for the data
  // a saved suite came with.
  dataFileName: string | null;
  dataError: string | null;
  saveError: string | null;
  saved: boolean;
}

export interface SuitesViewState {
  editor: EditorState | null;
}

declare module '../../state/tabs' {
  interface ViewStates {
    suites: SuitesViewState;
  }
}

export function formFrom(suite: Suite | null): SuiteForm {
  return {
    name: suite?.name ?? '',
    environmentId: suite?.environmentId ?? null,
    requestIds: suite?.requestIds ?? null,
    iterationsText: String(suite?.iterations ?? 1),
    delayText: String(suite?.delayMs ?? 0),
    data: suite?.data ?? [],
    schedule: suite?.schedule ?? null,
    enabled: suite?.enabled ?? true,
    recipientsText: (suite?.recipients ?? []).join('\n'),
    notify: suite?.notify ?? 'everyFailure',
  };
}

export const openEditor = (suite: Suite | null, previous: EditorState | null): EditorState => {
  const form = formFrom(suite);
  return { opening: (previous?.opening ?? 0) + 1, suite, form, base: form, conflict: null, dataFileName: null, dataError: null, saveError: null, saved: false };
};

export const isTicked = (form: SuiteForm, id: string): boolean => form.requestIds === null || form.requestIds.includes(id);

// Ids no longer in the project drop out here.
export function tickedIds(form: SuiteForm, requests: RunnableRequest[]): string[] {
  return requests.filter((r) => isTicked(form, r.id)).map((r) => r.id);
}

export function toggled(form: SuiteForm, requests: RunnableRequest[], id: string, ticked: boolean): SuiteForm {
  const ids = new Set(tickedIds(form, requests));
  if (ticked) ids.add(id);
  else ids.delete(id);
  return { ...form, requestIds: requests.filter((r) => ids.has(r.id)).map((r) => r.id) };
}

export function inputOf(form: SuiteForm, requests: RunnableRequest[]): SuiteInput {
  const ticked = tickedIds(form, requests);
  return {
    name: form.name.trim(),
    environmentId: form.environmentId,
    requestIds: ticked.length === requests.length ? null : ticked,
    iterations: iterationsOf(form.iterationsText),
    data: form.data,
    delayMs: delayOf(form.delayText),
    schedule: form.schedule,
    enabled: form.enabled,
    recipients: recipientsOf(form.recipientsText),
    notify: form.notify,
  };
}

const NO_STATE: SuitesViewState = { editor: null };

// The suites tab's state, from the tabs store's.
export const selectSuitesState =
  (tabKey: string) =>
  (s: Pick<TabsState, 'tabs'>): SuitesViewState => {
    const tab = s.tabs.find((t) => t.key === tabKey);
    return (tab?.kind === 'suites' ? tab.viewState : undefined) ?? NO_STATE;
  };

// Applied to the tab's latest state, so answers that arrive late see what
// the user did meanwhile; nothing once the tab is gone.
export function updateSuitesState(tabKey: string, change: (state: SuitesViewState) => SuitesViewState): void {
  useTabsStore.getState().updateView(tabKey, (tab) => {
    if (tab.kind !== 'suites') return tab;
    const viewState = change(tab.viewState ?? NO_STATE);
    return { ...tab, viewState, unsaved: viewState.editor !== null && !sameJson(viewState.editor.form, viewState.editor.base) };
  });
}

export function updateEditor(tabKey: string, change: (editor: EditorState) => EditorState): void {
  updateSuitesState(tabKey, (s) => (s.editor ? { editor: change(s.editor) } : s));
}
