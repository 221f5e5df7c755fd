// The environments tab of a project: the list of its environments and the
// globals beside the editor of the one open. What is edited here stays in
// the tab until it is saved or the tab closes.

import { useEffect, useState } from 'react';
import { getLocalValues } from '../../commands';
import { errorMessage } from '../../platform';
import { newUuidV7 } from '../../model';
import { useEnvironmentsStore, useProjectsStore, useReadOnly, useTabsStore } from '../../state';
import { lineText, PlusIcon, tooltip, WindowedList } from '../../toolkit';
import { EnvironmentEditor } from './EnvironmentEditor';
import { GlobalsEditor } from './GlobalsEditor';
import { valuesEdited } from './currentValues';
import { draftDirty, draftFrom, initialViewState, readViewState, selectViewState, updateDraft, updateViewState } from './viewState';

// Matches the stylesheet's height of an entry of .env-nav-list: a project
// may share any number of environments, a windowed list of one line each.
export const ENV_ROW_PX = 26;

export interface EnvironmentsViewProps {
  tabKey: string;
  projectId: string;
}

export function EnvironmentsView({ tabKey, projectId }: EnvironmentsViewProps) {
  const environments = useEnvironmentsStore((s) => s.environments);
  const activeId = useEnvironmentsStore((s) => s.activeId);
  const editing = useEnvironmentsStore((s) => s.editing);
  const projectName = useProjectsStore((s) => s.projects[projectId]?.name ?? s.summaries.find((p) => p.id === projectId)?.name ?? '');
  const readOnly = useReadOnly(projectId);
  const state = useTabsStore(selectViewState(tabKey)) ?? initialViewState();
  const [error, setError] = useState<string | null>(null);

  // Current values are asked for whenever an environment opens whose values
  // the user has not edited; an answer counts only while that environment
  // is still the open one and its values are still unedited.
  const loadValues = (id: string) => {
    getLocalValues('environment', id).then(
      (values) => {
        if (readViewState(tabKey)?.openId !== id) return;
        updateDraft(tabKey, id, (d) => (valuesEdited(d) ? d : { ...d, values, valuesBase: values }));
      },
      (failure: unknown) => {
        if (readViewState(tabKey)?.openId === id) setError(errorMessage(failure));
      },
    );
  };

  const open = (id: string) => {
    const environment = useEnvironmentsStore.getState().environments.find((e) => e.id === id);
    const current = readViewState(tabKey);
    if (!environment || !current) return;
    const kept = current.drafts[id];
    // Unsaved work on it stays; otherwise it starts from the stored version.
    const draft = kept && draftDirty(kept) ? kept : draftFrom(environment);
    setError(null);
    updateViewState(tabKey, (s) => ({ ...s, openId: id, drafts: { ...s.drafts, [id]: draft } }));
    if (!valuesEdited(draft)) loadValues(id);
  };

  // The tab is shown again: its open environment's values are read afresh
  // unless the user edited them.
  useEffect(() => {
    const current = readViewState(tabKey);
    const id = current?.openId ?? null;
    const draft = id === null ? undefined : current?.drafts[id];
    if (id !== null && draft && !valuesEdited(draft)) loadValues(id);
    // Only when the view mounts.
  }, []);

  // An edit asked for from the toolbar's selector.
  useEffect(() => {
    if (editing === null) return;
    if (environments.some((e) => e.id === editing)) open(editing);
    useEnvironmentsStore.getState().clearEditRequest();
  }, [editing, environments]);

  const showGlobals = () => {
    setError(null);
    updateViewState(tabKey, (s) => ({ ...s, openId: null }));
  };

  const create = () => {
    setError(null);
    useEnvironmentsStore
      .getState()
      .save({ id: newUuidV7(), name: 'New environment', projectId, variables: [], verifyTls: true })
      .then(
        (stored) => open(stored.id),
        (failure: unknown) => setError(errorMessage(failure)),
      );
  };

  const openId = state.openId;
  const draft = openId === null ? undefined : state.drafts[openId];
  const openIndex = openId === null ? -1 : environments.findIndex((e) => e.id === openId);
  return (
    <section className="environment-manager" aria-label="Environments">
      <nav className="env-nav" aria-label="Environment navigation">
        <h2 className="env-nav-heading">{projectName || 'Project'}</h2>
        <WindowedList
          className="env-nav-list"
          label="Environment list"
          count={environments.length}
          itemPx={ENV_ROW_PX}
          focus="items"
          current={openIndex === -1 ? null : openIndex}
          renderItem={(i, control) => {
            const environment = environments[i]!;
            return (
              <button type="button" {...control} className="env-nav-item" aria-pressed={openId === environment.id} title={tooltip(environment.name)} onClick={() => open(environment.id)}>
                <span className="env-dot" {...(environment.id === activeId ? { 'data-active': '' } : {})} />
                <span className="env-nav-name">{lineText(environment.name)}</span>
              </button>
            );
          }}
        />
        {!readOnly && (
          <button type="button" className="link-button env-new" onClick={create}>
            <PlusIcon />
            New environment
          </button>
        )}
        <hr className="env-nav-rule" />
        <h2 className="env-nav-heading">Workspace</h2>
        <button type="button" className="env-nav-item" aria-pressed={openId === null} onClick={showGlobals}>
          Globals
        </button>
      </nav>
      <div className="env-pane">
        {error !== null && <p role="alert">{error}</p>}
        {openId !== null && draft ? (
          <EnvironmentEditor key={openId} tabKey={tabKey} draft={draft} readOnly={readOnly} onError={setError} onDeleted={showGlobals} />
        ) : (
          <GlobalsEditor tabKey={tabKey} draft={state.globals} onError={setError} />
        )}
      </div>
    </section>
  );
}
