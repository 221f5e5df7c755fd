// The runs of one suite, newest page first, a page more on request.

import { useEffect, useRef, useState } from 'react';
import { listSuiteRuns } from '../../commands';
import { errorMessage } from '../../platform';
import type { SuiteRunSummary } from '../../model';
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
  // Answers of a load that a newer one replaced are dropped.
  const generation = useRef(0);

  useEffect(() => {
    const mine = ++generation.current;
    listSuiteRuns(suiteId, null).then(
      (page) => {
        if (generation.current !== mine) return;
        setRuns(page.runs);
        setCursor(page.nextBefore);
        setLoaded(true);
        setError(null);
      },
      (failure: unknown) => generation.current === mine && setError(errorMessage(failure)),
    );
    return () => {
      ++generation.current;
    };
  }, [suiteId, revision]);

  const loadMore = async () => {
    if (cursor === null) return;
    const mine = generation.current;
    try {
      const page = await listSuiteRuns(suiteId, cursor);
      if (generation.current !== mine) return;
      setRuns((rs) => [...rs, ...page.runs]);
      setCursor(page.nextBefore);
    } catch (failure) {
      if (generation.current === mine) setError(errorMessage(failure));
    }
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
        <button type="button" onClick={() => void loadMore()}>
          Load more
        </button>
      )}
    </section>
  );
}
