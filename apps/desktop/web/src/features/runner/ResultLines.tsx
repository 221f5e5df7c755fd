// The run's result lines. A full chunk of results never changes, so its
// lines are never drawn again; within the chunk that grows, each line is
// redrawn only when its own record changes.

import { memo } from 'react';
import { resultFailed, resultKey, resultText } from './results';
import type { ResultList, ResultRecord } from './results';

export const ResultLine = memo(function ResultLine({ record }: { record: ResultRecord }) {
  const { run } = record;
  const failedTests = run.tests.filter((t) => !t.passed);
  return (
    <li className={resultFailed(run) ? 'fail' : 'pass'}>
      <span className="run-result-line">{resultText(record)}</span>
      {run.preScriptError !== null && <p>Pre-request script error: {run.preScriptError}</p>}
      {run.testScriptError !== null && <p>Post-response script error: {run.testScriptError}</p>}
      {failedTests.length > 0 && (
        <ul className="run-result-tests">
          {failedTests.map((test, i) => (
            <li key={i}>
              {test.name} — {test.error ?? 'failed'}
            </li>
          ))}
        </ul>
      )}
    </li>
  );
});

const Chunk = memo(function Chunk({ records }: { records: readonly ResultRecord[] }) {
  return (
    <>
      {records.map((record) => (
        <ResultLine key={resultKey(record)} record={record} />
      ))}
    </>
  );
});

export function ResultLines({ results }: { results: ResultList }) {
  return (
    <ol className="run-results" aria-label="Run results">
      {results.chunks.map((records, i) => (
        <Chunk key={i} records={records} />
      ))}
    </ol>
  );
}
