// The records of sending requests and running projects.

import type { Uuid } from './document';

// [name, value]; repeated and empty names are kept as sent or received.
export type HeaderPair = [string, string];

export type MultipartField = { key: string; value: string } | { key: string; src: string };

export type PreparedBody =
  | { mode: 'none' }
  // content is base64.
  | { mode: 'bytes'; value: { content: string; contentType: string | null } }
  | { mode: 'form'; value: HeaderPair[] }
  | { mode: 'multipart'; value: MultipartField[] };

export interface PreparedRequest {
  method: string;
  url: string;
  headers: HeaderPair[];
  body: PreparedBody;
}

export interface HttpResponse {
  status: number;
  statusText: string;
  headers: HeaderPair[];
  // base64
  body: string;
  timeMs: number;
  sizeBytes: number;
}

export interface TestResult {
  name: string;
  passed: boolean;
  error: string | null;
}

export interface ConsoleLine {
  level: string;
  message: string;
}

export interface RequestRun {
  requestId: Uuid;
  requestName: string;
  prepared: PreparedRequest;
  response: HttpResponse | null;
  error: string | null;
  tests: TestResult[];
  console: ConsoleLine[];
  preScriptError: string | null;
  testScriptError: string | null;
}

// One data row of a run: column name to text.
export type DataRow = Record<string, string>;

export interface RunOptions {
  // null runs every request; an empty list runs none.
  requestIds: Uuid[] | null;
  iterations: number;
  data: DataRow[];
  delayMs: number;
}

export interface RunSummary {
  totalRequests: number;
  failedRequests: number;
  totalTests: number;
  failedTests: number;
  durationMs: number;
}

export type RunEvent =
  | { type: 'iterationStarted'; data: number }
  | { type: 'requestFinished'; data: { iteration: number; run: RequestRun } }
  | { type: 'finished'; data: RunSummary };

// The payload of "run://event"; runId is the interface's own id, unchanged.
export interface RunEventPayload {
  runId: string;
  event: RunEvent;
}
