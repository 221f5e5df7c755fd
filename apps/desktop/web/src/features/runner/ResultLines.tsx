// The run's result lines. A run may list tens of thousands, arriving
// faster than a page can lay them out, so only the lines in view (and a
// margin around them) are drawn, between two spacers of the height of the
// lines left out; a result of very many lines (a script's test per item of
// an answer, each failing) draws only its lines in view. Every text line
// of a result is one line high (long ones scroll sideways, as far as
// RESULT_LINE_CHARS), so the height of each result is known from its
// record alone. Each drawn line is redrawn only when its own record
// changes.

import { memo, useEffect, useMemo, useRef } from 'react';
import type { ReactNode } from 'react';
import { runFailed } from '../../model';
import { clipped, useScrollView } from '../../toolkit';
import { resultKey, resultText } from './results';
import type { ResultList, ResultRecord } from './results';

// Matches the stylesheet's line height of .run-results.
export const RESULT_LINE_PX = 20;
const MARGIN_PX = 600;
// Where the list has not been measured (and where nothing lays out, as in
// tests), it counts as this tall.
const UNMEASURED_PX = 960;

// A result of more lines is drawn only where it is in view.
export const WHOLE_RESULT_LINES = 200;
// The most of a line shown: an address, a script's error or a test's name
// may be of any length, and the engine lays a line out whole (half a
// millisecond a kilobyte, more past a megabyte).
export const RESULT_LINE_CHARS = 2000;

const failedTests = (record: ResultRecord) => record.run.tests.filter((t) => !t.passed);
const headLines = ({ run }: ResultRecord) => 1 + (run.preScriptError !== null ? 1 : 0) + (run.testScriptError !== null ? 1 : 0);

// Text lines of a result: its own, one per script error, one per failed test.
export function resultLines(record: ResultRecord): number {
  let n = headLines(record);
  for (const test of record.run.tests) if (!test.passed) ++n;
  return n;
}

// A full chunk never changes: its height is worked out once.
const chunkLines = new WeakMap<readonly ResultRecord[], number>();
function linesOfChunk(records: readonly ResultRecord[]): number {
  let n = chunkLines.get(records);
  if (n === undefined) {
    n = 0;
    for (const record of records) n += resultLines(record);
    chunkLines.set(records, n);
  }
  return n;
}

// `from` and `to`: the lines of the result in view, of one of very many;
// its own line and its script errors are drawn always, its failed tests
// only there, those before and after standing as padding.
export const ResultLine = memo(function ResultLine({ record, position, setSize, from = 0, to = Infinity }: { record: ResultRecord; position: number; setSize: number; from?: number; to?: number }) {
  const { run } = record;
  const failed = useMemo(() => failedTests(record), [record]);
  const head = headLines(record);
  const first = Math.min(failed.length, Math.max(0, from - head));
  const end = Math.max(first, Math.min(failed.length, to - head));
  const cut = first > 0 || end < failed.length;
  return (
    <li className={runFailed(run) ? 'fail' : 'pass'} value={position} aria-posinset={position} aria-setsize={setSize}>
      <span className="run-result-line">{clipped(resultText(record), RESULT_LINE_CHARS)}</span>
      {run.preScriptError !== null && <p>{clipped(`Pre-request script error: ${run.preScriptError}`, RESULT_LINE_CHARS)}</p>}
      {run.testScriptError !== null && <p>{clipped(`Post-response script error: ${run.testScriptError}`, RESULT_LINE_CHARS)}</p>}
      {failed.length > 0 && (
        <ul className="run-result-tests" style={cut ? { paddingTop: first * RESULT_LINE_PX, paddingBottom: (failed.length - end) * RESULT_LINE_PX } : undefined}>
          {failed.slice(first, end).map((test, i) => (
            <li key={first + i}>{clipped(`${test.name} — ${test.error ?? 'failed'}`, RESULT_LINE_CHARS)}</li>
          ))}
        </ul>
      )}
    </li>
  );
});

const spacer = (key: string, lines: number) =>
  lines > 0 && <li key={key} role="none" aria-hidden="true" className="run-results-spacer" style={{ height: lines * RESULT_LINE_PX }} />;

// complete: no more results will come.
export function ResultLines({ results, complete }: { results: ResultList; complete: boolean }) {
  const box = useRef<HTMLOListElement>(null);
  const view = useScrollView(box);

  // A new run starts at the top.
  const fresh = results.length === 0;
  useEffect(() => {
    if (fresh && box.current) box.current.scrollTop = 0;
  }, [fresh]);

  // Lines, counted from the top of the list, that are drawn.
  const from = Math.max(0, view.top - MARGIN_PX) / RESULT_LINE_PX;
  const to = (view.top + (view.height || UNMEASURED_PX) + MARGIN_PX) / RESULT_LINE_PX;
  // While the run goes on its size is not known yet; a number that changed
  // with every result would redraw every line drawn.
  const setSize = complete ? results.length : -1;
  const drawn: ReactNode[] = [];
  let total = 0;
  let before = 0;
  let drawnLines = 0;
  let position = 0;
  for (const records of results.chunks) {
    const size = linesOfChunk(records);
    if (total + size <= from || total >= to) {
      if (total < from) before += size;
      total += size;
      position += records.length;
      continue;
    }
    for (const record of records) {
      const lines = resultLines(record);
      ++position;
      if (total + lines <= from) before += lines;
      else if (total < to) {
        const part = lines > WHOLE_RESULT_LINES ? { from: Math.floor(from - total), to: Math.ceil(to - total) } : {};
        drawn.push(<ResultLine key={resultKey(record)} record={record} position={position} setSize={setSize} {...part} />);
        drawnLines += lines;
      }
      total += lines;
    }
  }

  return (
    // A tab stop of its own: the list scrolls, and the keyboard scrolls it.
    <ol ref={box} className="run-results" aria-label="Run results" data-count={results.length} tabIndex={0}>
      {spacer('before', before)}
      {drawn}
      {spacer('after', total - before - drawnLines)}
    </ol>
  );
}
