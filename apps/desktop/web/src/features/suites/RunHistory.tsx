// The runs of one suite, newest page first, a page more on request.

import { useState } from 'react';
import { listSuiteRuns } from '../../commands';
import { errorMessage } from '../../platform';
import type { SuiteRunSummary } from '../../model';
import { useLatestEffect } from '../../toolkit';
import { NotificationNote, StatusBadge } from './RunParts';
import { countsText, durationMs, durationText, startTime, triggerText } from './texts';

export interface RunHistoryProps {
  suiteId: string;
  revision: number;
  selectedRunId: string | null;
  onSelect: (runId: string) => void;
}

export function RunHistory({ suiteId, revision, selectedRunId, onSelect }: RunHistoryProps) {
  const [runs, setRuns] = useState<SuiteRunSummary[]>([]);
  const [cursor, setCursor] = useState<string | null>(null);
  const [loaded, setLoaded] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // Answers of a load that a newer one replaced are dropped, those of a
  // page more included.
  const latest = useLatestEffect(
    (latest) => {
      listSuiteRuns(suiteId, null).then(
        latest((page) => {
          setRuns(page.runs);
          setCursor(page.nextBefore);
          setLoaded(true);
          setError(null);
        }),
        latest((failure: unknown) => setError(errorMessage(failure))),
      );
    },
    [suiteId, revision],
  );

  const loadMore = () => {
    if (cursor === null) return;
    listSuiteRuns(suiteId, cursor).then(
      latest((page) => {
        setRuns((rs) => [...rs, ...page.runs]);
        setCursor(page.nextBefore);
      }),
      latest((failure: unknown) => setError(errorMessage(failure))),
    );
  };

  return (
    <section className="suite-history" aria-label="Run history">
      <h3>Runs</h3>
      {error && <p role="alert">{error}</p>}
      {loaded && runs.length === 0 && <p className="hint">No runs yet.</p>}
      <ul className="suite-runs">
        {runs.map((run) => (
          <li key={run.id}>
            <button type="button" aria-pressed={run.id === selectedRunId} onClick={() => onSelect(run.id)}>
              <StatusBadge status={run.status} />
              <span className="run-trigger">{triggerText(run.trigger)}</span>
              <span className="run-time">{startTime(run.startedAt)}</span>
              <span className="run-duration">{durationText(durationMs(run))}</span>
              <span className="run-counts">{countsText(run.summary)}</span>
              <NotificationNote notification={run.notification} error={run.notificationError} />
            </button>
          </li>
        ))}
      </ul>
      {cursor !== null && (
        <button type="button" onClick={loadMore}>
          Load more
        </button>
      )}
    </section>
  );
}
