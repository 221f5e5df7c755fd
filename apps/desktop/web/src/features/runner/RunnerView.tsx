// The project runner: which requests, how many iterations, which data and
// what delay, then one line per finished request as the core reports it,
// and the summary at the end.

import { memo, useMemo } from 'react';
import type { Project, Uuid } from '../../model';
import { TextInput } from '../../toolkit';
import { DataFileField } from './DataFileField';
import { RequestChecklist } from './RequestChecklist';
import { ResultLines } from './ResultLines';
import { summaryText } from './results';
import { runnableRequests, tickedCount } from './runnable';
import type { RunnableRequest } from './runnable';
import { chooseDataFile, startRun, updateForm, useRunnerEntry } from './runnerTab';
import type { RunnerForm } from './runnerTab';

export interface RunnerViewProps {
  // The runner tab's key: its state belongs to the tab.
  tabKey: string;
  project: Project;
  environmentId: Uuid | null;
}

interface RunFormProps {
  tabKey: string;
  requests: RunnableRequest[];
  form: RunnerForm;
  running: boolean;
  onRun: () => void;
}

// Drawn again only when the form or the running state changes, not with
// each result that arrives.
const RunFormView = memo(function RunFormView({ tabKey, requests, form, running, onRun }: RunFormProps) {
  const toggle = (id: string, ticked: boolean) =>
    updateForm(tabKey, (f) => {
      const excluded = new Set(f.excluded);
      if (ticked) excluded.delete(id);
      else excluded.add(id);
      return { ...f, excluded };
    });
  return (
    <>
      <fieldset className="runner-requests">
        <legend>Requests</legend>
        <RequestChecklist requests={requests} ticked={(id) => !form.excluded.has(id)} onToggle={toggle} itemClass="runner-request" />
      </fieldset>
      <div className="runner-options">
        <label className="field">
          <span>Iterations</span>
          <TextInput
            aria-label="Iterations"
            inputMode="numeric"
            value={form.iterationsText}
            onText={(iterationsText) => updateForm(tabKey, (f) => ({ ...f, iterationsText }))}
          />
        </label>
        <label className="field">
          <span>Delay (ms)</span>
          <TextInput
            aria-label="Delay (ms)"
            inputMode="numeric"
            value={form.delayText}
            onText={(delayText) => updateForm(tabKey, (f) => ({ ...f, delayText }))}
          />
        </label>
        <DataFileField fileName={form.dataFileName} onFile={(file) => void chooseDataFile(tabKey, file)} />
      </div>
      {form.dataRows.length > 0 && <p className="hint">{form.dataRows.length} data rows</p>}
      {form.dataError !== null && <p role="alert">{form.dataError}</p>}
      <div>
        <button type="button" className="primary" disabled={running || tickedCount(requests, form.excluded) === 0} onClick={onRun}>
          {running ? 'Running…' : 'Run'}
        </button>
      </div>
    </>
  );
});

export function RunnerView({ tabKey, project, environmentId }: RunnerViewProps) {
  const { form, run } = useRunnerEntry(tabKey);
  const requests = useMemo(() => runnableRequests(project), [project]);
  const running = run.status === 'running';
  const onRun = () => void startRun(tabKey, project, environmentId);

  return (
    <section className="runner" aria-label="Project runner">
      <h2>Run {project.name}</h2>
      <RunFormView tabKey={tabKey} requests={requests} form={form} running={running} onRun={onRun} />
      {run.error !== null && <p role="alert">{run.error}</p>}
      {running && run.iteration !== null && <p className="runner-iteration">Iteration {run.iteration + 1}</p>}
      <ResultLines results={run.results} complete={!running} />
      {run.summary && (
        <p className="run-summary" aria-label="Run summary">
          {summaryText(run.summary)}
        </p>
      )}
    </section>
  );
}
