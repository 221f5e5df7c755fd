// One run of a suite with its stored results. A running run is read again
// every 5 seconds until it ends, which the suites view is told of. The
// view is drawn afresh for each run id (its owner keys it by the id). A
// run of many data rows holds a result per row and request, so the
// results are a windowed list.

import { memo, useMemo, useRef, useState } from 'react';
import { getSuiteRun, openSuiteRun } from '../../commands';
import { errorMessage, MESSAGE_SHOWN } from '../../platform';
import { runFailed } from '../../model';
import type { RequestRun, StoredResult, SuiteRun } from '../../model';
import { clipped, lineText, markLatest, tooltip, useLatestEffect, WindowedList } from '../../toolkit';
import type { ItemControl } from '../../toolkit';
import { ResponseViewer } from '../response';
import { NotificationNote, StatusBadge } from './RunParts';
import { countsText, durationMs, durationText, notificationText, startTime, triggerText } from './texts';

export const POLL_MS = 5000;
// Marks the moment a run reached the page (bench/suite_lists).
export const SUITE_RUN_RECEIVED_MARK = 'quorvane:suite-run-received';

export interface RunViewProps {
  runId: string;
  revision: number;
  onFinished: () => void;
}

function automaticSelection(results: StoredResult[]): number | null {
  if (results.length === 0) return null;
  const failed = results.findIndex((r) => runFailed(r.run));
  return failed === -1 ? 0 : failed;
}

// Match the stylesheet's heights of a .suite-results row and of a failed
// test's line under it.
export const RESULT_ROW_PX = 28;
export const FAILURE_LINE_PX = 20;
// A result with more failed tests draws only the lines in view.
const WHOLE_FAILURES = 200;
// Matches the stylesheet's height of a line of .suite-warnings; the most
// of a warning its line shows.
export const WARNING_LINE_PX = 20;
export const WARNING_CHARS = 2000;

const failuresOf = (run: RequestRun) => (runFailed(run) ? run.tests.filter((t) => !t.passed) : []);

// Where each result's row starts, and one past the last: a row and a line
// per failed test under it.
function resultStarts(results: StoredResult[]): Float64Array {
  const starts = new Float64Array(results.length + 1);
  for (let i = 0; i < results.length; ++i) {
    const { run } = results[i]!;
    let failures = 0;
    if (runFailed(run)) for (const t of run.tests) if (!t.passed) ++failures;
    starts[i + 1] = starts[i]! + RESULT_ROW_PX + failures * FAILURE_LINE_PX;
  }
  return starts;
}

interface ResultRowProps {
  result: StoredResult;
  index: number;
  control: ItemControl;
  selected: boolean;
  onSelect: (index: number) => void;
  // The failure lines drawn, of a result with very many.
  from: number;
  to: number;
}

// Drawn again only when its own result, choice, place in the tab order or
// lines in view change.
const ResultRow = memo(function ResultRow({ result, index, control, selected, onSelect, from, to }: ResultRowProps) {
  const { run } = result;
  const outcome = run.response ? `${run.response.status} ${run.response.statusText}` : `Error: ${run.error ?? 'no response'}`;
  const name = `Iteration ${result.iteration + 1} · ${run.requestName}`;
  const failures = failuresOf(run);
  const passed = run.tests.length - run.tests.filter((t) => !t.passed).length;
  // Each text is cut to the row's one line; the tooltips hold the rest.
  return (
    <>
      <button type="button" {...control} aria-pressed={selected} onClick={() => onSelect(index)}>
        <span className="result-dot" />
        <span className="result-name" title={tooltip(name)}>
          {lineText(name)}
        </span>
        <span className="result-outcome" title={tooltip(outcome)}>
          {lineText(outcome)}
        </span>
        <span className="result-tests">
          {passed}/{run.tests.length} tests
        </span>
      </button>
      {failures.length > 0 && (
        <ul className="result-failures" style={from > 0 || to < failures.length ? { paddingTop: from * FAILURE_LINE_PX, paddingBottom: (failures.length - to) * FAILURE_LINE_PX } : undefined}>
          {failures.slice(from, to).map((t, i) => (
            <li key={from + i}>
              {t.name} — {t.error ?? 'failed'}
            </li>
          ))}
        </ul>
      )}
    </>
  );
});

export function RunView({ runId, revision, onFinished }: RunViewProps) {
  const [run, setRun] = useState<SuiteRun | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [chosen, setChosen] = useState<number | null>(null);
  const [openError, setOpenError] = useState<string | null>(null);
  const finished = useRef(onFinished);
  finished.current = onFinished;

  useLatestEffect(
    (latest) => {
      getSuiteRun(runId).then(
        latest((answer) => {
          markLatest(SUITE_RUN_RECEIVED_MARK);
          setRun(answer);
          setError(null);
        }),
        latest((failure: unknown) => setError(errorMessage(failure))),
      );
    },
    [runId, revision],
  );

  const results = run?.results;
  const automatic = useMemo(() => (results ? automaticSelection(results) : null), [results]);
  const starts = useMemo(() => resultStarts(results ?? []), [results]);

  // One timer at a time, set while the shown run is running.
  const running = run !== null && run.id === runId && run.status === 'running';
  useLatestEffect(
    (latest) => {
      if (!running) return undefined;
      let timer: ReturnType<typeof setTimeout>;
      const poll = () => {
        timer = setTimeout(() => {
          getSuiteRun(runId).then(
            latest((answer) => {
              setRun(answer);
              setError(null);
              if (answer.status !== 'running') finished.current();
              else poll();
            }),
            latest((failure: unknown) => {
              setError(errorMessage(failure));
              poll();
            }),
          );
        }, POLL_MS);
      };
      poll();
      return () => clearTimeout(timer);
    },
    [running, runId],
  );

  if (run === null) return error ? <p role="alert">{error}</p> : <p className="hint">Loading the run…</p>;

  const selected = chosen ?? automatic;
  const result = selected === null ? undefined : run.results[selected];
  const meta = [run.environmentName ?? 'No environment'];
  if (run.summary) meta.push(`${countsText(run.summary)} · ${durationText(durationMs(run))}`);
  const note = notificationText(run.notification, run.notificationError);

  const open = () => {
    setOpenError(null);
    openSuiteRun(run.workspaceId, run.projectId, run.id).catch((failure: unknown) => setOpenError(errorMessage(failure)));
  };

  return (
    <section className="suite-run" aria-label="Run">
      <header className="suite-run-header">
        <div className="suite-run-title">
          <StatusBadge status={run.status} />
          <span className="suite-run-when">
            {triggerText(run.trigger)} · {startTime(run.startedAt)}
          </span>
          <span className="open-run">
            <button type="button" title="Open the run on the docs site in your browser" onClick={open}>
              Open in browser
            </button>
            {openError && <span role="alert">{openError}</span>}
          </span>
        </div>
        <p className="suite-run-meta">
          {meta.join(' · ')}
          {note !== '' && (
            <>
              {' · '}
              <NotificationNote notification={run.notification} error={run.notificationError} />
            </>
          )}
        </p>
      </header>
      {run.status === 'running' && <p className="hint">Running… this view reloads every 5 seconds.</p>}
      {error && <p role="alert">{error}</p>}
      {run.error && <p role="alert">{clipped(run.error, MESSAGE_SHOWN)}</p>}
      {/* The server's, of any number and length: a line each, cut, the rest in its tooltip. */}
      {run.warnings.length > 0 && (
        <WindowedList
          className="suite-warnings"
          label="Warnings"
          count={run.warnings.length}
          itemPx={WARNING_LINE_PX}
          focus="list"
          itemProps={(i) => ({ title: tooltip(run.warnings[i]!) })}
          renderItem={(i) => clipped(run.warnings[i]!, WARNING_CHARS)}
        />
      )}
      <WindowedList
        element="ol"
        className="suite-results"
        label="Results"
        count={run.results.length}
        itemPx={starts}
        focus="items"
        current={selected}
        itemProps={(i) => ({ 'data-outcome': runFailed(run.results[i]!.run) ? 'fail' : 'pass' })}
        renderItem={(i, control, span) => {
          const r = run.results[i]!;
          const lines = Math.round((starts[i + 1]! - starts[i]! - RESULT_ROW_PX) / FAILURE_LINE_PX);
          const whole = lines <= WHOLE_FAILURES;
          const from = whole ? 0 : Math.max(0, Math.floor((span.from - RESULT_ROW_PX) / FAILURE_LINE_PX));
          const to = whole ? lines : Math.min(lines, Math.ceil((span.to - RESULT_ROW_PX) / FAILURE_LINE_PX));
          return <ResultRow result={r} index={i} control={control} selected={i === selected} onSelect={setChosen} from={from} to={Math.max(from, to)} />;
        }}
      />
      {result && (
        <div className="suite-result">
          {result.bodyTruncated && (
            <p className="hint">The stored body is cut: a failed request keeps at most 64 KiB, and a body that isn't text is not stored.</p>
          )}
          {!runFailed(result.run) && (result.run.response?.sizeBytes ?? 0) > 0 && <p className="hint">Passing requests keep no response body.</p>}
          <ResponseViewer run={result.run} sending={false} readOnly />
        </div>
      )}
    </section>
  );
}
