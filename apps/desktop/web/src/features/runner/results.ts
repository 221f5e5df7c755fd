// The results of a run as they arrive, and the texts of one result line.
// Results are kept in chunks of fixed size: a full chunk never changes
// again, so appending copies at most one chunk and the list of chunks, and
// a view redraws only the chunk that grew.

import type { RequestRun, RunSummary } from '../../model';

// What a result line shows of a request's run. A run of thousands of
// requests keeps every result for the whole run: bodies, headers and
// console lines kept too would grow the page's heap by megabytes, and each
// full collection of it stops the page.
export interface ResultRun extends Pick<RequestRun, 'requestId' | 'requestName' | 'error' | 'tests' | 'preScriptError' | 'testScriptError'> {
  prepared: Pick<RequestRun['prepared'], 'method' | 'url'>;
  response: Pick<NonNullable<RequestRun['response']>, 'status' | 'statusText'> | null;
}

export interface ResultRecord {
  // From 0.
  iteration: number;
  run: ResultRun;
}

export function resultRecord(iteration: number, run: RequestRun): ResultRecord {
  const { requestId, requestName, prepared, response, error, tests, preScriptError, testScriptError } = run;
  return {
    iteration,
    run: {
      requestId,
      requestName,
      prepared: { method: prepared.method, url: prepared.url },
      response: response && { status: response.status, statusText: response.statusText },
      error,
      tests,
      preScriptError,
      testScriptError,
    },
  };
}

export const CHUNK_SIZE = 100;

export interface ResultList {
  chunks: readonly (readonly ResultRecord[])[];
  length: number;
}

export const EMPTY_RESULTS: ResultList = { chunks: [], length: 0 };

export function appendResults(list: ResultList, records: readonly ResultRecord[]): ResultList {
  if (records.length === 0) return list;
  const chunks = list.chunks.slice();
  let last = chunks.length > 0 && chunks[chunks.length - 1]!.length < CHUNK_SIZE ? chunks.pop()!.slice() : [];
  for (const record of records) {
    if (last.length === CHUNK_SIZE) {
      chunks.push(last);
      last = [];
    }
    last.push(record);
  }
  chunks.push(last);
  return { chunks, length: list.length + records.length };
}

export const allResults = (list: ResultList): ResultRecord[] => list.chunks.flat();

export const resultKey = (record: ResultRecord): string => `${record.iteration}:${record.run.requestId}`;

export function resultText({ iteration, run }: ResultRecord): string {
  const outcome = run.response ? `${run.response.status} ${run.response.statusText}` : `Error: ${run.error ?? 'no response'}`;
  const passed = run.tests.filter((t) => t.passed).length;
  return `Iteration ${iteration + 1} · ${run.requestName} · ${run.prepared.method} ${run.prepared.url} · ${outcome} · ${passed}/${run.tests.length} tests`;
}

export const summaryText = (s: RunSummary): string =>
  `${s.totalRequests} requests, ${s.failedRequests} failed · ${s.totalTests} tests, ${s.failedTests} failed · ${s.durationMs} ms`;
