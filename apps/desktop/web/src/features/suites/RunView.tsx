// One run of a suite with its stored results. A running run is read again
// every 5 seconds until it ends, which the suites view is told of. The
// view is drawn afresh for each run id (its owner keys it by the id).

import { useRef, useState } from 'react';
import { getSuiteRun, openSuiteRun } from '../../commands';
import { errorMessage } from '../../platform';
import { runFailed } from '../../model';
import type { StoredResult, SuiteRun } from '../../model';
import { useLatestEffect } from '../../toolkit';
import { ResponseViewer } from '../response';
import { NotificationNote, StatusBadge } from './RunParts';
import { countsText, durationMs, durationText, notificationText, startTime, triggerText } from './texts';

export const POLL_MS = 5000;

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

function ResultRow({ result, selected, onSelect }: { result: StoredResult; selected: boolean; onSelect: () => void }) {
  const { run } = result;
  const failed = runFailed(run);
  const outcome = run.response ? `${run.response.status} ${run.response.statusText}` : `Error: ${run.error ?? 'no response'}`;
  const name = `Iteration ${result.iteration + 1} · ${run.requestName}`;
  const failures = run.tests.filter((t) => !t.passed);
  // Each text is cut to the row's one line; the tooltips hold them whole.
  return (
    <li data-outcome={failed ? 'fail' : 'pass'}>
      <button type="button" aria-pressed={selected} onClick={onSelect}>
        <span className="result-dot" />
        <span className="result-name" title={name}>
          {name}
        </span>
        <span className="result-outcome" title={outcome}>
          {outcome}
        </span>
        <span className="result-tests">
          {run.tests.length - failures.length}/{run.tests.length} tests
        </span>
      </button>
      {failed && failures.length > 0 && (
        <ul className="result-failures">
          {failures.map((t, i) => (
            <li key={i}>
              {t.name} — {t.error ?? 'failed'}
            </li>
          ))}
        </ul>
      )}
    </li>
  );
}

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
          setRun(answer);
          setError(null);
        }),
        latest((failure: unknown) => setError(errorMessage(failure))),
      );
    },
    [runId, revision],
  );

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

  const selected = chosen ?? automaticSelection(run.results);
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
      {run.error && <p role="alert">{run.error}</p>}
      {run.warnings.length > 0 && (
        <ul className="suite-warnings" aria-label="Warnings">
          {run.warnings.map((w, i) => (
            <li key={i}>{w}</li>
          ))}
        </ul>
      )}
      <ol className="suite-results" aria-label="Results">
        {run.results.map((r, i) => (
          <ResultRow key={i} result={r} selected={i === selected} onSelect={() => setChosen(i)} />
        ))}
      </ol>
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
