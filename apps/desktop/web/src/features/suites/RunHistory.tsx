// The runs of one suite, newest page first, a page more on request. A
// server may answer with any number of runs in a page, so the rows are
// drawn as a windowed list: each row is one line high, or two where the
// list is too narrow for the counts and the notification beside the rest.

import { memo, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { listSuiteRuns } from '../../commands';
import { errorMessage } from '../../platform';
import type { SuiteRunSummary } from '../../model';
import { markLatest, tooltip, useLatestEffect, useScrollView, WindowedList } from '../../toolkit';
import type { ItemControl } from '../../toolkit';
import { NotificationNote, StatusBadge } from './RunParts';
import { countsText, durationMs, durationText, startTime, triggerText } from './texts';

// Marks the moment a page of runs reached the page (bench/suite_lists).
export const RUNS_RECEIVED_MARK = 'quorvane:suite-runs-received';

// Match the stylesheet's heights of a .suite-runs row on one line and on
// two ([data-lines="2"]), and the width from which one line holds the
// counts beside the fixed columns.
export const RUN_ROW_PX = 28;
export const RUN_ROW_TWO_LINES_PX = 46;
export const ONE_LINE_MIN_PX = 820;

export interface RunHistoryProps {
  suiteId: string;
  revision: number;
  selectedRunId: string | null;
  onSelect: (runId: string) => void;
}

// Drawn again only when its own run, choice or place in the tab order changes.
interface RowProps {
  run: SuiteRunSummary;
  control: ItemControl;
  selected: boolean;
  onSelect: (runId: string) => void;
}

const RunRow = memo(function RunRow({ run, control, selected, onSelect }: RowProps) {
  const counts = countsText(run.summary);
  return (
    <button type="button" {...control} aria-pressed={selected} onClick={() => onSelect(run.id)}>
      <StatusBadge status={run.status} />
      <span className="run-trigger">{triggerText(run.trigger)}</span>
      <span className="run-time">{startTime(run.startedAt)}</span>
      <span className="run-duration">{durationText(durationMs(run))}</span>
      {/* Whole wherever the row has room; the tooltip holds it where it has not. */}
      <span className="run-counts" title={tooltip(counts || undefined)}>
        {counts}
      </span>
      <NotificationNote notification={run.notification} error={run.notificationError} />
    </button>
  );
}, sameRow);

function sameRow(a: RowProps, b: RowProps): boolean {
  return a.run === b.run && a.selected === b.selected && a.onSelect === b.onSelect && a.control.tabIndex === b.control.tabIndex && a.control['data-index'] === b.control['data-index'];
}

export function RunHistory({ suiteId, revision, selectedRunId, onSelect }: RunHistoryProps) {
  const [runs, setRuns] = useState<SuiteRunSummary[]>([]);
  const [cursor, setCursor] = useState<string | null>(null);
  const [loaded, setLoaded] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const section = useRef<HTMLElement>(null);
  // Read before the first paint too, so that the rows are never drawn at
  // a height they do not have; then as the view changes size.
  const [firstWidth, setFirstWidth] = useState(0);
  useLayoutEffect(() => setFirstWidth(section.current?.clientWidth ?? 0), []);
  const width = useScrollView(section).width || firstWidth;
  // Answers of a load that a newer one replaced are dropped, those of a
  // page more included.
  const latest = useLatestEffect(
    (latest) => {
      listSuiteRuns(suiteId, null).then(
        latest((page) => {
          markLatest(RUNS_RECEIVED_MARK);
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
        setRuns((rs) => rs.concat(page.runs));
        setCursor(page.nextBefore);
      }),
      latest((failure: unknown) => setError(errorMessage(failure))),
    );
  };

  const selected = useMemo(() => (selectedRunId === null ? null : runs.findIndex((r) => r.id === selectedRunId)), [runs, selectedRunId]);
  // Unmeasured (as where nothing lays out) counts as wide.
  const twoLines = width > 0 && width < ONE_LINE_MIN_PX;

  return (
    <section ref={section} className="suite-history" aria-label="Run history">
      <h3>Runs</h3>
      {error && <p role="alert">{error}</p>}
      {loaded && runs.length === 0 && <p className="hint">No runs yet.</p>}
      <WindowedList
        className="suite-runs"
        label="Runs"
        count={runs.length}
        itemPx={twoLines ? RUN_ROW_TWO_LINES_PX : RUN_ROW_PX}
        focus="items"
        current={selected === -1 ? null : selected}
        itemProps={twoLines ? () => ({ 'data-lines': '2' }) : undefined}
        renderItem={(i, control) => <RunRow run={runs[i]!} control={control} selected={runs[i]!.id === selectedRunId} onSelect={onSelect} />}
      />
      {cursor !== null && (
        <button type="button" onClick={loadMore}>
          Load more
        </button>
      )}
    </section>
  );
}
