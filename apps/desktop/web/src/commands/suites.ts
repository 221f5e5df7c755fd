import type { RunStarted, RunsPage, SchedulePreview, Suite, SuiteInput, SuiteRun, SuiteSummary, Uuid } from '../model';
import { call } from './call';

export const listSuites = (projectId: Uuid) => call<SuiteSummary[]>('list_suites', { projectId });
export const getSuite = (suiteId: Uuid) => call<Suite>('get_suite', { suiteId });
export const createSuite = (projectId: Uuid, input: SuiteInput) => call<Suite>('create_suite', { projectId, input });
// version is the one the edit started from; a stale one fails "versionConflict".
export const updateSuite = (suiteId: Uuid, version: number, input: SuiteInput) =>
  call<Suite>('update_suite', { suiteId, version, input });
export const deleteSuite = (suiteId: Uuid) => call<null>('delete_suite', { suiteId });
export const runSuite = (suiteId: Uuid) => call<RunStarted>('run_suite', { suiteId });
// before null asks for the newest page.
export const listSuiteRuns = (suiteId: Uuid, before: Uuid | null) =>
  call<RunsPage>('list_suite_runs', { suiteId, before });
export const getSuiteRun = (runId: Uuid) => call<SuiteRun>('get_suite_run', { runId });
export const previewSchedule = (schedule: string) => call<SchedulePreview>('preview_schedule', { schedule });
export const sendTestEmail = (suiteId: Uuid) => call<null>('send_test_email', { suiteId });
export const openSuiteRun = (workspaceId: Uuid, projectId: Uuid, runId: Uuid) =>
  call<null>('open_suite_run', { workspaceId, projectId, runId });
