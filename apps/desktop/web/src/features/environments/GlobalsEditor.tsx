// The globals: variables of every project on this machine, with their
// current values. Globals are never view-only.

import { useState } from 'react';
import { getLocalValues, saveLocalValues } from '../../commands';
import { errorMessage } from '../../platform';
import type { LocalValues, Variable } from '../../model';
import { useEnvironmentsStore } from '../../state';
import { platformText, tooltip, useCommand, useLatestEffect } from '../../toolkit';
import { SetByScriptsTable } from './SetByScriptsTable';
import { VariableTable } from './VariableTable';
import { valuesEdited, withoutEntry } from './currentValues';
import { readViewState, updateGlobals } from './viewState';
import type { GlobalsDraft } from './viewState';

export interface GlobalsEditorProps {
  tabKey: string;
  draft: GlobalsDraft;
  onError: (message: string | null) => void;
}

export function GlobalsEditor({ tabKey, draft, onError }: GlobalsEditorProps) {
  const stored = useEnvironmentsStore((s) => s.globals);
  const [status, setStatus] = useState<string | null>(null);
  const variables = draft.edit ?? stored;

  // Only when the editor mounts.
  useLatestEffect((latest) => {
    if (valuesEdited(draft)) return;
    getLocalValues('globals', '').then(
      latest((values) => {
        const current = readViewState(tabKey);
        if (!current || current.openId !== null) return;
        updateGlobals(tabKey, (g) => (valuesEdited(g) ? g : { ...g, values, valuesBase: values }));
      }),
      latest((failure: unknown) => onError(errorMessage(failure))),
    );
  }, []);

  const change = (edit: Variable[]) => {
    setStatus(null);
    updateGlobals(tabKey, (g) => ({ ...g, edit }));
  };
  const changeValues = (values: LocalValues) => {
    setStatus(null);
    updateGlobals(tabKey, (g) => ({ ...g, values }));
  };

  const save = async () => {
    onError(null);
    try {
      await useEnvironmentsStore.getState().saveGlobals(variables);
      const values = await saveLocalValues('globals', '', draft.values);
      updateGlobals(tabKey, () => ({ edit: null, values, valuesBase: values }));
      setStatus('Saved');
    } catch (failure) {
      onError(errorMessage(failure));
    }
  };
  useCommand('save', () => void save());

  return (
    <section className="globals-editor env-editor" aria-label="Globals">
      <h2>Globals</h2>
      <VariableTable label="Global" variables={variables} onChange={change} currentValues={draft.values} onCurrentValuesChange={changeValues} />
      <SetByScriptsTable
        variables={variables}
        currentValues={draft.values}
        onRemove={(key) => changeValues(withoutEntry(draft.values, key))}
        onDeclare={(key, secret) => change([...variables, { key, value: '', enabled: true, secret }])}
      />
      <div className="env-editor-foot">
        <button type="button" className="primary" title={tooltip(`Save (${platformText('⌘S', 'Ctrl+S')})`)} onClick={() => void save()}>
          Save globals
        </button>
        <span role="status">{status}</span>
      </div>
    </section>
  );
}
