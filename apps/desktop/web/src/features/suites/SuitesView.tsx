// The server-side suites of one shared project: the list, the shown
// suite's details, runs and one run, and the editor. Only the editor's
// input is kept in the tab; the rest is loaded afresh whenever the view
// is shown.

import { memo, useCallback, useMemo, useRef, useState } from 'react';
import { deleteSuite, getSuite, listEnvironments, listSuites, onSuitesChanged, runSuite, useSubscription } from '../../commands';
import { errorMessage } from '../../platform';
import type { Environment, Project, Suite, SuiteSummary } from '../../model';
import { useTabsStore } from '../../state';
import { ConfirmButton, lineText, markLatest, tooltip, useFocusWhenDrawn, useLatestEffect, WindowedList } from '../../toolkit';
import type { ItemControl } from '../../toolkit';
import { runnableRequests } from '../runner';
import { RunHistory } from './RunHistory';
import { StatusBadge } from './RunParts';
import { RunView } from './RunView';
import { SuiteEditor } from './SuiteEditor';
import { openEditor, selectSuitesState, updateSuitesState } from './suiteForm';
import { detailsLine, nextRunText } from './texts';

// Marks the moment the list of suites reached the page (bench/suite_lists).
export const SUITES_RECEIVED_MARK = 'quorvane:suites-received';

// Match the stylesheet's heights of an entry of the list: the name, and
// the next-run text on one line, or on two when it names a time (the time
// on a line of its own, so that the height never hangs on the font).
export const SUITE_ROW_PX = 50;
export const SUITE_ROW_TIMED_PX = 66;

const NO_SUITES: SuiteSummary[] = [];
const NEW_NAME = 'form.suite-editor[aria-label="New suite"] input[aria-label="Name"]';
// The start of the next-run text of a suite with a time (nextRunText).
const NEXT_RUN = 'Next run ';
const timed = (s: SuiteSummary) => s.schedule !== null && s.enabled && s.nextRunAt !== null;

function suiteStarts(list: SuiteSummary[]): Float64Array {
  const starts = new Float64Array(list.length + 1);
  for (let i = 0; i < list.length; ++i) starts[i + 1] = starts[i]! + (timed(list[i]!) ? SUITE_ROW_TIMED_PX : SUITE_ROW_PX);
  return starts;
}

interface SuiteRowProps {
  suite: SuiteSummary;
  control: ItemControl;
  pressed: boolean;
  onSelect: (id: string) => void;
}

const SuiteRow = memo(function SuiteRow({ suite, control, pressed, onSelect }: SuiteRowProps) {
  const next = nextRunText(suite);
  const time = timed(suite) ? NEXT_RUN.length : -1;
  return (
    <button type="button" {...control} aria-pressed={pressed} title={tooltip(`${suite.name} · ${next}`)} onClick={() => onSelect(suite.id)}>
      <span className="suite-name">{lineText(suite.name)}</span>
      {suite.lastRun && <StatusBadge status={suite.lastRun.status} />}
      <span className="suite-next-run">
        {time === -1 ? (
          next
        ) : (
          <>
            {next.slice(0, time)}
            <span className="suite-next-time">{next.slice(time)}</span>
          </>
        )}
      </span>
    </button>
  );
});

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
  // A new suite's form is where the user types next: its Name.
  const box = useRef<HTMLElement>(null);
  const focusWhenDrawn = useFocusWhenDrawn(box);

  useLatestEffect(
    (latest) => {
      listSuites(projectId).then(
        latest((answer) => {
          markLatest(SUITES_RECEIVED_MARK);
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

  const list = suites ?? NO_SUITES;
  const shownIndex = useMemo(() => (selectedId === null ? (list.length > 0 ? 0 : -1) : list.findIndex((s) => s.id === selectedId)), [list, selectedId]);
  const shown = shownIndex === -1 ? undefined : list[shownIndex];
  const starts = useMemo(() => suiteStarts(list), [list]);

  const select = useCallback(
    (id: string) => {
      setSelectedId(id);
      setRunId(null);
      updateSuitesState(tabKey, () => ({ editor: null }));
    },
    [tabKey],
  );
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
    <section ref={box} className="suites" aria-label="Test suites">
      <div className="suites-list">
        <h2>Test suites</h2>
        {!readOnly && (
          <button
            type="button"
            className="primary"
            onClick={() => {
              updateSuitesState(tabKey, (s) => ({ editor: openEditor(null, s.editor) }));
              focusWhenDrawn(NEW_NAME);
            }}
          >
            New suite
          </button>
        )}
        {error && <p role="alert">{error}</p>}
        {suites !== null && suites.length === 0 && <p className="hint">No test suites yet. A suite runs this project on the server and keeps the results.</p>}
        <WindowedList
          label="Suites"
          count={list.length}
          itemPx={starts}
          focus="items"
          current={shownIndex === -1 ? null : shownIndex}
          renderItem={(i, control) => <SuiteRow suite={list[i]!} control={control} pressed={i === shownIndex} onSelect={select} />}
        />
      </div>
      <div className="suites-detail">{detail}</div>
    </section>
  );
}
