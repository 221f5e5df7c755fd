// The server-side suites of one shared project: the list, the shown
// suite's details, runs and one run, and the editor. Only the editor's
// input is kept in the tab; the rest is loaded afresh whenever the view
// is shown.

import { useCallback, useMemo, useState } from 'react';
import { deleteSuite, getSuite, listEnvironments, listSuites, onSuitesChanged, runSuite, useSubscription } from '../../commands';
import { errorMessage } from '../../platform';
import type { Environment, Project, Suite, SuiteSummary } from '../../model';
import { useTabsStore } from '../../state';
import { ConfirmButton, useLatestEffect } from '../../toolkit';
import { runnableRequests } from '../runner';
import { RunHistory } from './RunHistory';
import { StatusBadge } from './RunParts';
import { RunView } from './RunView';
import { SuiteEditor } from './SuiteEditor';
import { openEditor, selectSuitesState, updateSuitesState } from './suiteForm';
import { detailsLine, nextRunText } from './texts';

export interface SuitesViewProps {
  tabKey: string;
  project: Project;
  readOnly: boolean;
}

export function SuitesView({ tabKey, project, readOnly }: SuitesViewProps) {
  const projectId = project.id;
  const { editor } = useTabsStore(selectSuitesState(tabKey));
  const [suites, setSuites] = useState<SuiteSummary[] | null>(null);
  const [environments, setEnvironments] = useState<Environment[]>([]);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [runId, setRunId] = useState<string | null>(null);
  const [revision, setRevision] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const requests = useMemo(() => runnableRequests(project), [project]);
  const bump = useCallback(() => setRevision((r) => r + 1), []);

  useLatestEffect(
    (latest) => {
      listSuites(projectId).then(
        latest((answer) => {
          setSuites(answer);
          setError(null);
        }),
        latest((failure: unknown) => setError(errorMessage(failure))),
      );
    },
    [projectId, revision],
  );

  useLatestEffect(
    (latest) => {
      listEnvironments(projectId).then(
        latest(setEnvironments),
        latest((failure: unknown) => setError(errorMessage(failure))),
      );
    },
    [projectId],
  );

  useSubscription(onSuitesChanged, bump);

  const list = suites ?? [];
  const shown = selectedId === null ? list[0] : list.find((s) => s.id === selectedId);

  const select = (id: string) => {
    setSelectedId(id);
    setRunId(null);
    updateSuitesState(tabKey, () => ({ editor: null }));
  };
  const edit = async (id: string) => {
    try {
      const suite = await getSuite(id);
      updateSuitesState(tabKey, (s) => ({ editor: openEditor(suite, s.editor) }));
    } catch (failure) {
      setError(errorMessage(failure));
    }
  };
  const runNow = async (id: string) => {
    try {
      const started = await runSuite(id);
      setRunId(started.runId);
      bump();
    } catch (failure) {
      setError(errorMessage(failure));
    }
  };
  const remove = async (id: string) => {
    try {
      await deleteSuite(id);
      setSelectedId(null);
      setRunId(null);
      bump();
    } catch (failure) {
      setError(errorMessage(failure));
    }
  };
  const saved = (suite: Suite) => {
    setSelectedId(suite.id);
    setRunId(null);
    bump();
  };

  let detail = null;
  if (editor) {
    detail = (
      <SuiteEditor
        key={editor.opening}
        tabKey={tabKey}
        projectId={projectId}
        editor={editor}
        requests={requests}
        environments={environments}
        onSaved={saved}
        onClose={() => updateSuitesState(tabKey, () => ({ editor: null }))}
      />
    );
  } else if (shown) {
    detail = (
      <>
        <header className="suite-header">
          <h3>{shown.name}</h3>
          <p aria-label="Suite details">{detailsLine(shown, environments)}</p>
          {!readOnly && (
            <div className="suite-actions">
              <button type="button" className="primary" onClick={() => void runNow(shown.id)}>
                Run now
              </button>
              <button type="button" onClick={() => void edit(shown.id)}>
                Edit
              </button>
              <ConfirmButton label={`Delete ${shown.name}`} confirmLabel={`Confirm delete ${shown.name}`} onConfirm={() => void remove(shown.id)} />
            </div>
          )}
        </header>
        <RunHistory key={shown.id} suiteId={shown.id} revision={revision} selectedRunId={runId} onSelect={setRunId} />
        {runId !== null && <RunView key={runId} runId={runId} revision={revision} onFinished={bump} />}
      </>
    );
  }

  return (
    <section className="suites" aria-label="Test suites">
      <div className="suites-list">
        <h2>Test suites</h2>
        {!readOnly && (
          <button type="button" className="primary" onClick={() => updateSuitesState(tabKey, (s) => ({ editor: openEditor(null, s.editor) }))}>
            New suite
          </button>
        )}
        {error && <p role="alert">{error}</p>}
        {suites !== null && suites.length === 0 && <p className="hint">No test suites yet. A suite runs this project on the server and keeps the results.</p>}
        <ul aria-label="Suites">
          {list.map((s) => {
            const next = nextRunText(s);
            return (
              <li key={s.id}>
                <button type="button" aria-pressed={s.id === shown?.id} title={`${s.name} · ${next}`} onClick={() => select(s.id)}>
                  <span className="suite-name">{s.name}</span>
                  {s.lastRun && <StatusBadge status={s.lastRun.status} />}
                  <span className="suite-next-run">{next}</span>
                </button>
              </li>
            );
          })}
        </ul>
      </div>
      <div className="suites-detail">{detail}</div>
    </section>
  );
}
