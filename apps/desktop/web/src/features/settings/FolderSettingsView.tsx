// The settings of a folder that the requests inside it inherit: name,
// description, auth and the folder's scripts.

import { useEffect } from 'react';
import { findItem, updateFolder } from '../../model';
import type { Folder, Project } from '../../model';
import { useProjectsStore, useReadOnly, useTabsStore } from '../../state';
import { useCommand } from '../../toolkit';
import { ChangedNotice, TabStrip } from '../editing';
import { DELETED_ON_SERVER } from '../environments';
import { effectiveSettings, folderSettingsOf, initialFolderState, selectFolderSettings, updateFolderSettings } from './settingsState';
import type { FolderSettings, FolderSettingsState, Section } from './settingsState';
import { NameFields, SaveActions, ScriptEditor, useFollowStore, VIEWER_HINT } from './parts';

export const FOLDER_NOT_SAVED = 'The folder could not be saved.';
export const FOLDER_GONE = 'This folder no longer exists.';

const SECTIONS = [
  { id: 'pre', label: 'Pre-request' },
  { id: 'post', label: 'Post-response' },
];

const folderIn = (project: Project | undefined, folderId: string): Folder | undefined => {
  const item = project && findItem(project, folderId);
  return item?.type === 'folder' ? item : undefined;
};

export function FolderSettingsView({ tabKey, projectId, folderId }: { tabKey: string; projectId: string; folderId: string }) {
  const project = useProjectsStore((s) => s.projects[projectId]);
  useEffect(() => {
    void useProjectsStore.getState().open(projectId);
  }, [projectId]);
  if (!project) return <p className="settings-loading">Loading…</p>;
  return <FolderSettingsForm key={folderId} tabKey={tabKey} project={project} folderId={folderId} />;
}

function FolderSettingsForm({ tabKey, project, folderId }: { tabKey: string; project: Project; folderId: string }) {
  const projectId = project.id;
  const readOnly = useReadOnly(projectId);
  const kept = useTabsStore(selectFolderSettings(tabKey));
  const initial = () => initialFolderState(folderIn(useProjectsStore.getState().projects[projectId] ?? project, folderId));
  const state = kept ?? initial();
  const update = (change: (s: FolderSettingsState) => FolderSettingsState) => updateFolderSettings(tabKey, initial, change);

  // The folder as found when the view first opened is what the edits start from.
  useEffect(() => update((s) => s), []);

  const folder = folderIn(project, folderId);
  const deleted = folder === undefined;
  const { conflict, adopt } = useFollowStore(folder && folderSettingsOf(folder), state, update);

  const change = (fields: Partial<FolderSettings>) => update((s) => ({ ...s, edit: { ...s.edit, ...fields }, status: null }));

  const canSave = !readOnly && !deleted && !state.missing;
  const save = async () => {
    if (!canSave) return;
    const started = selectFolderSettings(tabKey)(useTabsStore.getState()) ?? state;
    const fields = effectiveSettings(started.edit, started.baseline);
    update((s) => ({ ...s, error: null, status: null }));
    const saved = await useProjectsStore.getState().update(projectId, (p) => updateFolder(p, folderId, fields));
    if (!saved) {
      update((s) => ({ ...s, error: useProjectsStore.getState().error || FOLDER_NOT_SAVED }));
      return;
    }
    update((s) => ({ ...s, baseline: fields, edit: s.edit === started.edit ? fields : s.edit, status: 'Saved' }));
  };
  useCommand('save', () => void save());

  if (state.missing) {
    return (
      <section className="settings" aria-label="Folder settings">
        <p role="alert">{FOLDER_GONE}</p>
      </section>
    );
  }

  const { edit } = state;
  return (
    <section className="settings settings-framed" aria-label="Folder settings">
      <div className="settings-body">
        <h2>Folder settings</h2>
        {state.error !== null && <p role="alert">{state.error}</p>}
        {readOnly && <p className="hint">{VIEWER_HINT}</p>}
        {deleted ? (
          <p className="settings-notice" role="alert">
            {DELETED_ON_SERVER}
          </p>
        ) : (
          conflict && <ChangedNotice className="settings-notice" onDiscard={adopt} />
        )}
        <NameFields edit={edit} owner="Folder" authLabel="Auth" allowInherit readOnly={readOnly} onChange={change} />
        <TabStrip label="Folder sections" tabs={SECTIONS} selected={state.section} onSelect={(section) => update((s) => ({ ...s, section: section as Section }))}>
          <ScriptEditor pre={state.section === 'pre'} scripts={edit.scripts} readOnly={readOnly} onChange={(scripts) => change({ scripts })} />
        </TabStrip>
      </div>
      <SaveActions status={state.status} disabled={!canSave} onSave={() => void save()} />
    </section>
  );
}
