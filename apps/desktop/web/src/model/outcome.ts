// What a request's run came to.

import type { RequestRun } from '../contract';

// Failed: no response came, a script failed, or a test did.
export function runFailed(run: Pick<RequestRun, 'error' | 'tests' | 'preScriptError' | 'testScriptError'>): boolean {
  return run.error !== null || run.preScriptError !== null || run.testScriptError !== null || run.tests.some((t) => !t.passed);
}
