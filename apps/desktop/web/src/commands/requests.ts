import type { DataFormat, RequestItem, Uuid } from '../contract';

// The request as its tab holds it: environmentId is null when none is
// active, draft the tab's unsaved edit.
export interface RequestTarget {
  projectId: Uuid;
  requestId: Uuid;
  environmentId: Uuid | null;
  draft: RequestItem;
}

// "json" when the file name ends in ".json" in any letter case, else "csv".
export function dataFormatOf(fileName: string): DataFormat {
  return fileName.toLowerCase().endsWith('.json') ? 'json' : 'csv';
}
