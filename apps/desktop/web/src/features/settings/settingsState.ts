// What the project and folder settings views edit, and where the edits
// live: in the view's tab, so that they outlive the view while the tab is
// open and mark the tab dirty until they are saved.
//
// Settings are compared as JSON text of their fields in a fixed order; the
// name counts trimmed, and an empty name counts as the one it replaces.

import type { Folder, LocalValues, Project } from '../../model';
import { sameJson, useTabsStore } from '../../state';
import type { TabsState } from '../../state';
import { valuesEdited } from '../environments';

export interface FolderSettings {
  name: string;
  description: string;
  auth: Folder['auth'];
  scripts: Folder['scripts'];
}

export interface ProjectSettings extends FolderSettings {
  variables: Project['variables'];
}

export const projectSettingsOf = (p: Project): ProjectSettings => ({
  name: p.name,
  description: p.description,
  variables: p.variables,
  auth: p.auth,
  scripts: p.scripts,
});

export const folderSettingsOf = (f: Folder): FolderSettings => ({ name: f.name, description: f.description, auth: f.auth, scripts: f.scripts });

// The edits as they would be saved.
export function effectiveSettings<T extends FolderSettings>(edit: T, baseline: T): T {
  return { ...edit, name: edit.name.trim() || baseline.name };
}

export type Section = 'variables' | 'pre' | 'post';

export interface SettingsState<T extends FolderSettings> {
  // What the edits started from: the settings when the view opened, or as
  // last saved or taken over from the store.
  baseline: T;
  edit: T;
  section: Section;
  status: string | null;
  error: string | null;
}

export interface ProjectSettingsState extends SettingsState<ProjectSettings> {
  // This computer's current values of the project's variables, as edited
  // and as loaded or last saved.
  values: LocalValues;
  valuesBase: LocalValues;
}

export interface FolderSettingsState extends SettingsState<FolderSettings> {
  // The folder was not there when the view opened.
  missing: boolean;
}

declare module '../../state/tabs' {
  interface ViewStates {
    projectSettings: ProjectSettingsState;
    folderSettings: FolderSettingsState;
  }
}

export const initialProjectState = (project: Project): ProjectSettingsState => {
  const settings = projectSettingsOf(project);
  return { baseline: settings, edit: settings, section: 'variables', status: null, error: null, values: {}, valuesBase: {} };
};

export const initialFolderState = (folder: Folder | undefined): FolderSettingsState => {
  const settings = folder ? folderSettingsOf(folder) : { name: '', description: '', auth: { type: 'inherit' as const }, scripts: { preRequest: '', test: '' } };
  return { baseline: settings, edit: settings, section: 'pre', status: null, error: null, missing: folder === undefined };
};

export const settingsEdited = <T extends FolderSettings>(s: SettingsState<T>): boolean => !sameJson(effectiveSettings(s.edit, s.baseline), s.baseline);

export function hasUnsavedWork(s: ProjectSettingsState | FolderSettingsState): boolean {
  return settingsEdited(s) || ('values' in s && valuesEdited(s));
}

// The tab's state, or none while it has none yet (the view then shows the
// initial state, made from the store).
export const selectProjectSettings =
  (tabKey: string) =>
  (s: Pick<TabsState, 'tabs'>): ProjectSettingsState | undefined => {
    const tab = s.tabs.find((t) => t.key === tabKey);
    return tab?.kind === 'projectSettings' ? tab.viewState : undefined;
  };

export const selectFolderSettings =
  (tabKey: string) =>
  (s: Pick<TabsState, 'tabs'>): FolderSettingsState | undefined => {
    const tab = s.tabs.find((t) => t.key === tabKey);
    return tab?.kind === 'folderSettings' ? tab.viewState : undefined;
  };

// The change of the tab's state, from the initial one while it has none
// yet; none when it stays as it is.
function changed<S extends ProjectSettingsState | FolderSettingsState>(kept: S | undefined, initial: () => S, change: (s: S) => S): S | undefined {
  const current = kept ?? initial();
  const next = change(current);
  return next === current && kept !== undefined ? undefined : next;
}

// Applies a change to the tab's latest state; nothing once the tab is gone
// (an answer that arrives after closing is dropped).
export function updateProjectSettings(tabKey: string, initial: () => ProjectSettingsState, change: (s: ProjectSettingsState) => ProjectSettingsState): void {
  useTabsStore.getState().updateView(tabKey, (tab) => {
    if (tab.kind !== 'projectSettings') return tab;
    const next = changed(tab.viewState, initial, change);
    return next ? { ...tab, viewState: next, unsaved: hasUnsavedWork(next) } : tab;
  });
}

export function updateFolderSettings(tabKey: string, initial: () => FolderSettingsState, change: (s: FolderSettingsState) => FolderSettingsState): void {
  useTabsStore.getState().updateView(tabKey, (tab) => {
    if (tab.kind !== 'folderSettings') return tab;
    const next = changed(tab.viewState, initial, change);
    return next ? { ...tab, viewState: next, unsaved: hasUnsavedWork(next) } : tab;
  });
}
