import type {
  DataFormat,
  DataRow,
  RequestItem,
  RequestRun,
  RunOptions,
  RunSummary,
  SavedExample,
  SnippetLanguage,
  Uuid,
} from '../model';
import { call } from './call';

// The request as its tab holds it: environmentId is null when none is
// active, draft the tab's unsaved edit.
export interface RequestTarget {
  projectId: Uuid;
  requestId: Uuid;
  environmentId: Uuid | null;
  draft: RequestItem;
}

export const sendRequest = (target: RequestTarget) => call<RequestRun>('send_request', { ...target });
export const requestSnippet = (target: RequestTarget, language: SnippetLanguage) =>
  call<string>('request_snippet', { ...target, language });

// runId is the interface's own new id; progress arrives as "run://event".
export const runProject = (runId: string, projectId: Uuid, environmentId: Uuid | null, options: RunOptions) =>
  call<RunSummary>('run_project', { runId, projectId, environmentId, options });

// "json" when the file name ends in ".json" in any letter case, else "csv".
export function dataFormatOf(fileName: string): DataFormat {
  return fileName.toLowerCase().endsWith('.json') ? 'json' : 'csv';
}
export const parseRunData = (content: string, format: DataFormat) =>
  call<DataRow[]>('parse_run_data', { content, format });

// run is the RequestRun exactly as it was received.
export const saveExample = (projectId: Uuid, requestId: Uuid, name: string, run: RequestRun) =>
  call<SavedExample>('save_example', { projectId, requestId, name, run });
