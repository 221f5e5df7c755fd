// What a run is made of: the project's requests in the order the core runs
// them, the numbers typed into the form, and the rows of a data file. The
// suite editor builds its own runs from the same pieces.

import { dataFormatOf, parseRunData } from '../../commands';
import { errorMessage } from '../../platform';
import type { DataRow, Item, Project, RunOptions, Uuid } from '../../model';

export interface RunnableRequest {
  id: Uuid;
  name: string;
  // As stored: the runner shows what the user typed.
  method: string;
  // Enclosing folder names, outermost first, joined by " / "; empty at the top.
  path: string;
}

// Depth first, each folder's items in their stored order: the core's order.
export function runnableRequests(project: Pick<Project, 'items'>): RunnableRequest[] {
  const out: RunnableRequest[] = [];
  const walk = (items: Item[], path: string) => {
    for (const item of items) {
      if (item.type === 'request') out.push({ id: item.id, name: item.name, method: item.method, path });
      else walk(item.items, path === '' ? item.name : `${path} / ${item.name}`);
    }
  };
  walk(project.items, '');
  return out;
}

export const runnableLabel = (r: RunnableRequest): string => (r.path === '' ? `${r.method} ${r.name}` : `${r.method} ${r.path} / ${r.name}`);

// Blanks and a sign, then the longest run of digits: "3.7" is 3, "12abc"
// is 12, "abc" is none.
export function leadingInteger(text: string): number | null {
  const match = /^\s*([+-]?)(\d+)/.exec(text);
  if (!match) return null;
  const value = Number(match[2]);
  return match[1] === '-' ? -value : value;
}

export function iterationsOf(text: string): number {
  const n = leadingInteger(text);
  return n !== null && n > 0 ? n : 1;
}

export function delayOf(text: string): number {
  const n = leadingInteger(text);
  return n !== null && n > 0 ? n : 0;
}

export interface RunForm {
  // Unticked request ids; every other request is ticked.
  excluded: ReadonlySet<string>;
  iterationsText: string;
  delayText: string;
  dataRows: DataRow[];
}

// Nothing unticked runs every request (null), never the list of all ids:
// a request added meanwhile runs too.
export function runOptions(requests: RunnableRequest[], form: RunForm): RunOptions {
  return {
    requestIds: form.excluded.size === 0 ? null : requests.filter((r) => !form.excluded.has(r.id)).map((r) => r.id),
    iterations: iterationsOf(form.iterationsText),
    data: form.dataRows,
    delayMs: delayOf(form.delayText),
  };
}

export const tickedCount = (requests: RunnableRequest[], excluded: ReadonlySet<string>): number =>
  requests.reduce((n, r) => (excluded.has(r.id) ? n : n + 1), 0);

export type DataFileLoad = { ok: true; rows: DataRow[] } | { ok: false; error: string };

// The largest data file read. The core takes at most a million values and
// a 64 MiB answer, and a file's answer is at least about its own size (the
// values, quoted) and usually more (every row repeats the column names): a
// larger file would mostly be read, copied into the call and sent whole
// only to be refused. 16 MiB still holds a million values of 16 bytes.
export const MAX_DATA_FILE_BYTES = 16 * 1024 * 1024;
export const DATA_FILE_TOO_LARGE = 'a data file can be at most 16 MiB';

// The file's text through the core's reader; json by the name's ending. A
// file past the size is refused unread.
export async function loadDataFile(file: Pick<File, 'name' | 'text' | 'size'>): Promise<DataFileLoad> {
  if (file.size > MAX_DATA_FILE_BYTES) return { ok: false, error: DATA_FILE_TOO_LARGE };
  try {
    return { ok: true, rows: await parseRunData(await file.text(), dataFormatOf(file.name)) };
  } catch (failure) {
    return { ok: false, error: errorMessage(failure) };
  }
}
