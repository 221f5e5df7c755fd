// The state of each runner tab: its form and its run, kept in the tab. It
// lives as long as the tab, not the view, so a run goes on being recorded
// while another tab is shown and is there again when the runner's tab comes
// back; closing the tab drops it, and the run's remaining events with it.
//
// Events of a run are queued and taken in at most every FLUSH_EVERY_MS, in
// a frame: a run of thousands of requests reports far faster than a page
// can redraw, and each redraw of the view costs a frame's painting.

import { onRunEvent, runProject } from '../../commands';
import { errorMessage } from '../../platform';
import { newUuidV7 } from '../../model';
import type { Project, RunEvent, RunSummary, Uuid } from '../../model';
import { useTabsStore } from '../../state';
import type { TabsState } from '../../state';
import { appendResults, EMPTY_RESULTS, resultRecord } from './results';
import type { ResultList, ResultRecord } from './results';
import { loadDataFile, runnableRequests, runOptions } from './runnable';
import type { RunForm } from './runnable';

export type RunStatus = 'idle' | 'running' | 'failed' | 'finished';

export interface RunState {
  status: RunStatus;
  // From 0: the iteration that started last.
  iteration: number | null;
  results: ResultList;
  summary: RunSummary | null;
  error: string | null;
  // The id of the run whose events count; none before the first run.
  runId: string | null;
}

export interface RunnerForm extends RunForm {
  // The name of the data file chosen last, which the field shows.
  dataFileName: string | null;
  dataError: string | null;
}

export interface RunnerEntry {
  form: RunnerForm;
  run: RunState;
  // The data file chosen last, by number: the latest choice wins, and a
  // slow answer for a file chosen earlier is dropped.
  dataChoice: number;
}

declare module '../../state/tabs' {
  interface ViewStates {
    runner: RunnerEntry;
  }
}

export const INITIAL_RUN: RunState = { status: 'idle', iteration: null, results: EMPTY_RESULTS, summary: null, error: null, runId: null };
export const INITIAL_FORM: RunnerForm = { excluded: new Set(), iterationsText: '1', delayText: '0', dataRows: [], dataFileName: null, dataError: null };
export const INITIAL_ENTRY: RunnerEntry = { form: INITIAL_FORM, run: INITIAL_RUN, dataChoice: 0 };

export type Transition = { type: 'start'; runId: string } | { type: 'failed'; error: string } | { type: 'events'; events: readonly RunEvent[] };

export function transition(run: RunState, t: Transition): RunState {
  switch (t.type) {
    case 'start':
      return { ...INITIAL_RUN, status: 'running', runId: t.runId };
    case 'failed':
      return { ...run, status: 'failed', error: t.error };
    case 'events': {
      let { status, iteration, summary } = run;
      const finished: ResultRecord[] = [];
      for (const event of t.events) {
        if (event.type === 'iterationStarted') iteration = event.data;
        else if (event.type === 'requestFinished') finished.push(resultRecord(event.data.iteration, event.data.run));
        else {
          status = 'finished';
          summary = event.data;
        }
      }
      return { ...run, status, iteration, summary, results: appendResults(run.results, finished) };
    }
  }
}

// The runner tab's state; none while no runner tab of that key is open.
const entryIn = (tabs: Pick<TabsState, 'tabs'>, key: string): RunnerEntry | undefined => {
  const tab = tabs.tabs.find((t) => t.key === key);
  return tab?.kind === 'runner' ? (tab.viewState ?? INITIAL_ENTRY) : undefined;
};

// The tab's state, or the initial one while the tab has none yet.
export const useRunnerEntry = (key: string): RunnerEntry => useTabsStore((s) => entryIn(s, key) ?? INITIAL_ENTRY);

// Changes the tab's state; nothing once the tab is gone (an answer for a
// closed tab is dropped).
function changeEntry(key: string, change: (entry: RunnerEntry) => RunnerEntry): void {
  useTabsStore.getState().updateView(key, (tab) => {
    if (tab.kind !== 'runner') return tab;
    const entry = tab.viewState ?? INITIAL_ENTRY;
    const next = change(entry);
    return next === entry ? tab : { ...tab, viewState: next };
  });
}

export function updateForm(key: string, change: (form: RunnerForm) => RunnerForm): void {
  changeEntry(key, (entry) => ({ ...entry, form: change(entry.form) }));
}

// Applies a transition to the run `runId` of the tab, if that is still its run.
function applyTo(key: string, runId: string, t: Transition): void {
  changeEntry(key, (entry) => (entry.run.runId === runId ? { ...entry, run: transition(entry.run, t) } : entry));
}

// Every choice of a data file, in any tab, gets the next number.
let dataChoices = 0;

export async function chooseDataFile(key: string, file: Pick<File, 'name' | 'text' | 'size'> | null): Promise<void> {
  const choice = ++dataChoices;
  changeEntry(key, (entry) => ({
    ...entry,
    form: { ...entry.form, dataFileName: file?.name ?? null, dataError: null, ...(file === null ? { dataRows: [] } : {}) },
    dataChoice: choice,
  }));
  if (file === null) return;
  const loaded = await loadDataFile(file);
  changeEntry(key, (entry) => {
    if (entry.dataChoice !== choice) return entry;
    const { form } = entry;
    return {
      ...entry,
      form: loaded.ok ? { ...form, dataRows: loaded.rows, iterationsText: String(Math.max(1, loaded.rows.length)) } : { ...form, dataRows: [], dataError: loaded.error },
    };
  });
}

export const FLUSH_EVERY_MS = 250;

const nextFrame: (run: () => void) => void =
  typeof requestAnimationFrame === 'function' ? (run) => void requestAnimationFrame(run) : (run) => void setTimeout(run, 16);

// Runs the project with the tab's form. Everything shown comes from the
// events; the command's answer only tells whether it failed.
export async function startRun(key: string, project: Project, environmentId: Uuid | null): Promise<void> {
  const entry = entryIn(useTabsStore.getState(), key);
  if (!entry || entry.run.status === 'running') return;
  const runId = newUuidV7();
  const options = runOptions(runnableRequests(project), entry.form);
  changeEntry(key, (e) => ({ ...e, run: transition(e.run, { type: 'start', runId }) }));

  let queued: RunEvent[] = [];
  let flushing = false;
  let flushed = -Infinity;
  const flush = () => {
    flushing = false;
    if (queued.length === 0) return;
    flushed = performance.now();
    const events = queued;
    queued = [];
    applyTo(key, runId, { type: 'events', events });
  };

  let unlisten: (() => void) | null = null;
  try {
    // Listening before the run starts: no event of it can be missed.
    unlisten = await onRunEvent((payload) => {
      if (payload.runId !== runId) return;
      queued.push(payload.event);
      if (!flushing) {
        flushing = true;
        setTimeout(() => nextFrame(flush), Math.max(0, flushed + FLUSH_EVERY_MS - performance.now()));
      }
    });
    await runProject(runId, project.id, environmentId, options);
  } catch (failure) {
    flush();
    applyTo(key, runId, { type: 'failed', error: errorMessage(failure) });
  } finally {
    unlisten?.();
    flush();
  }
}
