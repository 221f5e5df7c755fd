// The editor of one environment: its name, TLS choice and variables with
// their current values, saved together.

import { useEffect, useState } from 'react';
import { saveLocalValues } from '../../commands';
import { errorMessage } from '../../platform';
import type { Environment, LocalValues, Variable } from '../../model';
import { sameJson, useEnvironmentsStore } from '../../state';
import { ConfirmButton, platformText, TextInput, tooltip, useCommand } from '../../toolkit';
import { ChangedNotice } from '../editing';
import { SetByScriptsTable } from './SetByScriptsTable';
import { VariableTable } from './VariableTable';
import { withoutEntry } from './currentValues';
import { copyEnvironment, updateDraft, updateViewState } from './viewState';
import type { EnvironmentDraft } from './viewState';

export { CHANGED_ELSEWHERE } from '../editing';
export const DELETED_ON_SERVER = 'This was deleted on the server.';

export interface EnvironmentEditorProps {
  tabKey: string;
  draft: EnvironmentDraft;
  readOnly: boolean;
  onError: (message: string | null) => void;
  onDeleted: () => void;
}

export function EnvironmentEditor({ tabKey, draft, readOnly, onError, onDeleted }: EnvironmentEditorProps) {
  const id = draft.edit.id;
  const stored = useEnvironmentsStore((s) => s.environments.find((e) => e.id === id));
  const [status, setStatus] = useState<string | null>(null);
  const { edit, base } = draft;

  // Following the store: an untouched edit takes a newer stored version
  // silently; an edited one is told and may let its edits go.
  const untouched = sameJson(edit, base);
  const storeMoved = stored !== undefined && !sameJson(stored, base);
  useEffect(() => {
    if (stored && untouched && storeMoved) updateDraft(tabKey, id, (d) => ({ ...d, edit: copyEnvironment(stored), base: stored }));
  }, [stored, untouched, storeMoved, tabKey, id]);
  const conflict = storeMoved && !sameJson(stored, edit);
  const deleted = stored === undefined;

  const change = (next: Partial<Environment>) => {
    setStatus(null);
    updateDraft(tabKey, id, (d) => ({ ...d, edit: { ...d.edit, ...next } }));
  };
  const changeValues = (values: LocalValues) => {
    setStatus(null);
    updateDraft(tabKey, id, (d) => ({ ...d, values }));
  };
  const discard = () => {
    if (!stored) return;
    setStatus(null);
    updateDraft(tabKey, id, (d) => ({ ...d, edit: copyEnvironment(stored), base: stored }));
  };

  const canSave = !readOnly && !deleted;
  const save = async () => {
    if (!canSave) return;
    onError(null);
    try {
      const saved = await useEnvironmentsStore.getState().save(edit);
      updateDraft(tabKey, id, (d) => ({ ...d, base: saved }));
      const values = await saveLocalValues('environment', id, draft.values);
      updateDraft(tabKey, id, (d) => ({ ...d, edit: copyEnvironment(saved), values, valuesBase: values }));
      setStatus('Saved');
    } catch (failure) {
      onError(errorMessage(failure));
    }
  };
  useCommand('save', () => void save());

  const remove = () => {
    useEnvironmentsStore
      .getState()
      .remove(id)
      .then(
        () => {
          updateViewState(tabKey, (s) => {
            const drafts = { ...s.drafts };
            delete drafts[id];
            return { ...s, drafts };
          });
          onDeleted();
        },
        (failure: unknown) => onError(errorMessage(failure)),
      );
  };

  const declare = (key: string, secret: boolean) => {
    const variable: Variable = { key, value: '', enabled: true, secret };
    change({ variables: [...edit.variables, variable] });
  };

  return (
    <section className="env-editor" aria-label="Environment editor">
      {deleted ? (
        <p role="alert" className="env-notice">
          {DELETED_ON_SERVER}
        </p>
      ) : (
        conflict && <ChangedNotice className="env-notice" onDiscard={discard} />
      )}
      <div className="env-editor-head">
        <TextInput aria-label="Environment name" value={edit.name} disabled={readOnly} onText={(name) => change({ name })} />
        <button type="button" className="primary" title={tooltip(`Save (${platformText('⌘S', 'Ctrl+S')})`)} disabled={!canSave} onClick={() => void save()}>
          Save environment
        </button>
      </div>
      <label>
        <input type="checkbox" checked={edit.verifyTls} disabled={readOnly} onChange={(e) => change({ verifyTls: e.target.checked })} />
        {' Verify TLS certificates'}
      </label>
      <p className="hint">Requests set to Environment setting follow this. Turn off for servers with self-signed or internal certificates.</p>
      <VariableTable
        label="Variable"
        variables={edit.variables}
        onChange={(variables) => change({ variables })}
        currentValues={draft.values}
        onCurrentValuesChange={changeValues}
        readOnly={readOnly}
      />
      <SetByScriptsTable
        variables={edit.variables}
        currentValues={draft.values}
        onRemove={(key) => changeValues(withoutEntry(draft.values, key))}
        onDeclare={declare}
      />
      <div className="env-editor-foot">
        <ConfirmButton label="Delete environment" confirmLabel="Confirm delete environment" disabled={readOnly} onConfirm={remove}>
          Delete environment
        </ConfirmButton>
        <span role="status">{status}</span>
      </div>
    </section>
  );
}
