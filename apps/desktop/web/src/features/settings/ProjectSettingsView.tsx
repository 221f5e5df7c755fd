// The settings of a project that its requests inherit: name, description,
// variables with this computer's current values, auth and the project's
// scripts.

import { useEffect } from 'react';
import { getLocalValues, saveLocalValues } from '../../commands';
import { errorMessage } from '../../platform';
import type { LocalValues, Project, Variable } from '../../model';
import { selectSignedIn, selectSummary, useAccountStore, useProjectsStore, useReadOnly, useTabsStore } from '../../state';
import { useCommand } from '../../toolkit';
import { ChangedNotice, OpenDocsButton, TabStrip } from '../editing';
import { SetByScriptsTable, valuesEdited, VariableTable, withoutEntry } from '../environments';
import { effectiveSettings, initialProjectState, projectSettingsOf, selectProjectSettings, updateProjectSettings } from './settingsState';
import type { ProjectSettings, ProjectSettingsState, Section } from './settingsState';
import { NameFields, SaveActions, ScriptEditor, useFollowStore, VIEWER_HINT } from './parts';

export const PROJECT_NOT_SAVED = 'The project could not be saved.';

const SECTIONS = [
  { id: 'variables', label: 'Variables' },
  { id: 'pre', label: 'Pre-request' },
  { id: 'post', label: 'Post-response' },
];

export function ProjectSettingsView({ tabKey, projectId }: { tabKey: string; projectId: string }) {
  const project = useProjectsStore((s) => s.projects[projectId]);
  useEffect(() => {
    void useProjectsStore.getState().open(projectId);
  }, [projectId]);
  if (!project) return <p className="settings-loading">Loading…</p>;
  return <ProjectSettingsForm key={projectId} tabKey={tabKey} project={project} />;
}

function ProjectSettingsForm({ tabKey, project }: { tabKey: string; project: Project }) {
  const projectId = project.id;
  const readOnly = useReadOnly(projectId);
  const shared = useProjectsStore(selectSummary(projectId))?.workspaceId != null;
  const signedIn = useAccountStore(selectSignedIn);
  const kept = useTabsStore(selectProjectSettings(tabKey));
  const initial = () => initialProjectState(useProjectsStore.getState().projects[projectId] ?? project);
  const state = kept ?? initial();
  const update = (change: (s: ProjectSettingsState) => ProjectSettingsState) => updateProjectSettings(tabKey, initial, change);

  // The baseline is the project as the view first saw it. The current
  // values are read on every showing unless the user has edited them.
  useEffect(() => {
    update((s) => s);
    const before = selectProjectSettings(tabKey)(useTabsStore.getState());
    if (before && valuesEdited(before)) return;
    getLocalValues('project', projectId).then(
      (values) => update((s) => (valuesEdited(s) ? s : { ...s, values, valuesBase: values })),
      (failure: unknown) => update((s) => ({ ...s, error: errorMessage(failure) })),
    );
    // Only when the view mounts.
  }, []);

  const { conflict, adopt } = useFollowStore(projectSettingsOf(project), state, update);

  const change = (fields: Partial<ProjectSettings>) => update((s) => ({ ...s, edit: { ...s.edit, ...fields }, status: null }));
  const changeValues = (values: LocalValues) => update((s) => ({ ...s, values, status: null }));
  const declare = (key: string, secret: boolean) => {
    const variable: Variable = { key, value: '', enabled: true, secret };
    change({ variables: [...state.edit.variables, variable] });
  };

  const save = async () => {
    if (readOnly) return;
    const started = selectProjectSettings(tabKey)(useTabsStore.getState()) ?? state;
    const fields = effectiveSettings(started.edit, started.baseline);
    update((s) => ({ ...s, error: null, status: null }));
    const saved = await useProjectsStore.getState().update(projectId, (p) => ({
      ...p,
      name: fields.name.trim() || p.name,
      description: fields.description,
      variables: fields.variables,
      auth: fields.auth,
      scripts: fields.scripts,
    }));
    if (!saved) {
      update((s) => ({ ...s, error: useProjectsStore.getState().error || PROJECT_NOT_SAVED }));
      return;
    }
    const settings = projectSettingsOf(saved);
    // Edits made while the save was on its way stay edits.
    update((s) => ({ ...s, baseline: settings, edit: s.edit === started.edit ? settings : s.edit }));
    try {
      const values = await saveLocalValues('project', projectId, started.values);
      update((s) => ({ ...s, values: s.values === started.values ? values : s.values, valuesBase: values, status: 'Saved' }));
    } catch (failure) {
      update((s) => ({ ...s, error: errorMessage(failure) }));
    }
  };
  useCommand('save', () => void save());

  const { edit } = state;
  let panel;
  if (state.section === 'variables') {
    panel = (
      <>
        <VariableTable
          label="Variable"
          variables={edit.variables}
          onChange={(variables) => change({ variables })}
          currentValues={state.values}
          onCurrentValuesChange={changeValues}
          readOnly={readOnly}
        />
        <SetByScriptsTable
          variables={edit.variables}
          currentValues={state.values}
          onRemove={(key) => changeValues(withoutEntry(state.values, key))}
          onDeclare={declare}
        />
      </>
    );
  } else {
    panel = <ScriptEditor pre={state.section === 'pre'} scripts={edit.scripts} readOnly={readOnly} onChange={(scripts) => change({ scripts })} />;
  }

  return (
    <section className="settings settings-framed" aria-label="Project settings">
      <div className="settings-body">
        <div className="settings-head">
          <h2>Project settings</h2>
          <OpenDocsButton projectId={projectId} shared={shared} signedIn={signedIn} />
        </div>
        {state.error !== null && <p role="alert">{state.error}</p>}
        {readOnly && <p className="hint">{VIEWER_HINT}</p>}
        {conflict && <ChangedNotice className="settings-notice" onDiscard={adopt} />}
        <NameFields edit={edit} owner="Project" authLabel="Auth (inherited by every request)" allowInherit={false} readOnly={readOnly} onChange={change} />
        <TabStrip label="Project sections" tabs={SECTIONS} selected={state.section} onSelect={(section) => update((s) => ({ ...s, section: section as Section }))}>
          {panel}
        </TabStrip>
      </div>
      <SaveActions status={state.status} disabled={readOnly} onSave={() => void save()} />
    </section>
  );
}
