// The project runner view, and the pieces of a run the suite editor shares.
export { RunnerView } from './RunnerView';
export type { RunnerViewProps } from './RunnerView';
export { DataFileField } from './DataFileField';
export type { DataFileFieldProps } from './DataFileField';
export { RequestChecklist } from './RequestChecklist';
export type { RequestChecklistProps } from './RequestChecklist';
export { runnableRequests, runnableLabel, leadingInteger, iterationsOf, delayOf, runOptions, loadDataFile } from './runnable';
export type { RunnableRequest, RunForm, DataFileLoad } from './runnable';
