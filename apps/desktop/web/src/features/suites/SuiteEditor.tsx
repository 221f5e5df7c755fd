// The form of one suite, new or saved. Its input lives in the suites tab
// (see suiteForm), so switching tabs keeps it.

import { useMemo, useState } from 'react';
import type { FormEvent } from 'react';
import { createSuite, getSuite, hasErrorCode, sendTestEmail, updateSuite } from '../../commands';
import { errorMessage } from '../../platform';
import type { Environment, Suite, SuiteNotify } from '../../model';
import { ListSelect, platformText, Select, TextArea, TextInput, tooltip, useCommand } from '../../toolkit';
import type { ListOption } from '../../toolkit';
import { ChangedNotice } from '../editing';
import { DataFileField, loadDataFile, RequestChecklist } from '../runner';
import type { RunnableRequest } from '../runner';
import { SchedulePicker } from './SchedulePicker';
import { formFrom, inputOf, isTicked, tickedIds, toggled, updateEditor } from './suiteForm';
import type { EditorState, SuiteForm } from './suiteForm';

const NOTIFY: [SuiteNotify, string][] = [
  ['everyFailure', 'Every failed run (default)'],
  ['onChange', 'Only when it starts failing and when it recovers'],
  ['always', 'Every run'],
  ['never', 'Never'],
];

export interface SuiteEditorProps {
  tabKey: string;
  projectId: string;
  editor: EditorState;
  requests: RunnableRequest[];
  environments: Environment[];
  onSaved: (suite: Suite) => void;
  onClose: () => void;
}

// The test mail goes to the recipients stored on the server; it starts
// afresh for each suite (a new one becoming saved included).
function TestEmail({ suiteId }: { suiteId: string | null }) {
  const [sending, setSending] = useState(false);
  const [outcome, setOutcome] = useState<{ ok: boolean; text: string } | null>(null);
  const send = async () => {
    if (suiteId === null) return;
    setSending(true);
    setOutcome(null);
    try {
      await sendTestEmail(suiteId);
      setOutcome({ ok: true, text: 'Test email sent to the saved recipients.' });
    } catch (failure) {
      setOutcome({ ok: false, text: errorMessage(failure) });
    }
    setSending(false);
  };
  return (
    <div className="suite-test-email">
      <button type="button" disabled={sending || suiteId === null} onClick={() => void send()}>
        {sending ? 'Sending…' : 'Send test email'}
      </button>
      {suiteId === null && <span className="hint">Save the suite first.</span>}
      {outcome && (outcome.ok ? <span role="status">{outcome.text}</span> : <span role="alert">{outcome.text}</span>)}
    </div>
  );
}

export function SuiteEditor({ tabKey, projectId, editor, requests, environments, onSaved, onClose }: SuiteEditorProps) {
  const [saving, setSaving] = useState(false);
  const { form, suite } = editor;
  const heading = suite === null ? 'New suite' : 'Edit suite';
  const complete = form.name.trim() !== '' && tickedIds(form, requests).length > 0;
  const canSave = !saving && complete;

  const change = (next: Partial<SuiteForm>) => updateEditor(tabKey, (e) => ({ ...e, form: { ...e.form, ...next }, saved: false }));
  const toggle = (id: string, ticked: boolean) => updateEditor(tabKey, (e) => ({ ...e, form: toggled(e.form, requests, id, ticked), saved: false }));

  const onDataFile = async (file: File | null) => {
    if (!file) return;
    updateEditor(tabKey, (e) => ({ ...e, dataFileName: file.name }));
    const loaded = await loadDataFile(file);
    updateEditor(tabKey, (e) =>
      loaded.ok
        ? { ...e, dataError: null, saved: false, form: { ...e.form, data: loaded.rows, iterationsText: String(Math.max(1, loaded.rows.length)) } }
        : { ...e, dataError: loaded.error, saved: false, form: { ...e.form, data: [] } },
    );
  };

  const save = async () => {
    if (!canSave) return;
    setSaving(true);
    updateEditor(tabKey, (e) => ({ ...e, saveError: null, saved: false }));
    const input = inputOf(form, requests);
    try {
      const answer = suite === null ? await createSuite(projectId, input) : await updateSuite(suite.id, suite.version, input);
      // The input stays as typed; it is now what was saved.
      updateEditor(tabKey, (e) => ({ ...e, suite: answer, base: form, conflict: null, saved: true }));
      onSaved(answer);
    } catch (failure) {
      if (suite !== null && hasErrorCode(failure, 'versionConflict')) {
        // Saving again replaces the other change; the user may instead
        // take the server's version.
        try {
          const server = await getSuite(suite.id);
          updateEditor(tabKey, (e) => ({ ...e, suite: e.suite && { ...e.suite, version: server.version }, conflict: server }));
        } catch (again) {
          updateEditor(tabKey, (e) => ({ ...e, saveError: errorMessage(again) }));
        }
      } else {
        updateEditor(tabKey, (e) => ({ ...e, saveError: errorMessage(failure) }));
      }
    }
    setSaving(false);
  };
  useCommand('save', () => void save());

  const discard = () =>
    updateEditor(tabKey, (e) => {
      if (!e.conflict) return e;
      const fresh = formFrom(e.conflict);
      return { ...e, suite: e.conflict, form: fresh, base: fresh, conflict: null, saveError: null, saved: false };
    });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    void save();
  };
  const unknownEnvironment = form.environmentId !== null && !environments.some((e) => e.id === form.environmentId);
  const environmentOptions = useMemo<ListOption[]>(
    () => [
      { value: '', label: 'No environment' },
      ...(unknownEnvironment ? [{ value: form.environmentId!, label: 'Unknown environment' }] : []),
      ...environments.map((e) => ({ value: e.id, label: e.name })),
    ],
    [environments, unknownEnvironment, form.environmentId],
  );

  return (
    <form className="suite-editor" aria-label={heading} onSubmit={submit}>
      <h3>{heading}</h3>
      <label className="field">
        <span>Name</span>
        <TextInput aria-label="Name" value={form.name} onText={(name) => change({ name })} />
      </label>
      <label className="field">
        <span>Environment</span>
        <ListSelect
          label="Environment"
          value={form.environmentId ?? ''}
          options={environmentOptions}
          onChoose={(value) => change({ environmentId: value === '' ? null : value })}
        />
      </label>
      <fieldset className="suite-requests">
        <legend>Requests</legend>
        <RequestChecklist requests={requests} ticked={(id) => isTicked(form, id)} onToggle={toggle} itemClass="suite-request" />
      </fieldset>
      <div className="suite-options">
        <label className="field">
          <span>Iterations</span>
          <TextInput aria-label="Iterations" value={form.iterationsText} onText={(iterationsText) => change({ iterationsText })} />
        </label>
        <label className="field">
          <span>Delay (ms)</span>
          <TextInput aria-label="Delay (ms)" value={form.delayText} onText={(delayText) => change({ delayText })} />
        </label>
        <DataFileField fileName={editor.dataFileName} onFile={(file) => void onDataFile(file)} />
        {form.data.length > 0 && (
          <span>
            {form.data.length} data rows{' '}
            <button type="button" onClick={() => updateEditor(tabKey, (e) => ({ ...e, form: { ...e.form, data: [] }, dataFileName: null, saved: false }))}>
              Remove data
            </button>
          </span>
        )}
        {editor.dataError && <p role="alert">{editor.dataError}</p>}
      </div>
      <p className="hint">Data files are visible to every member — don't put secrets in them.</p>
      <div className="field">
        <span>Schedule</span>
        <SchedulePicker key={editor.opening} schedule={form.schedule} notify={form.notify} onChange={(schedule) => change({ schedule })} />
      </div>
      <label className="suite-enabled">
        <input type="checkbox" checked={form.enabled} onChange={(e) => change({ enabled: e.target.checked })} /> Enabled
      </label>
      <fieldset className="suite-notifications">
        <legend>Email</legend>
        <label className="field">
          <span>Recipients</span>
          <TextArea
            aria-label="Recipients"
            rows={3}
            placeholder="one address per line"
            value={form.recipientsText}
            onText={(recipientsText) => change({ recipientsText })}
          />
        </label>
        <label className="field">
          <span>Send email</span>
          <Select aria-label="Send email" value={form.notify} onChange={(e) => change({ notify: e.target.value as SuiteNotify })}>
            {NOTIFY.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </Select>
        </label>
        <p className="hint">Only scheduled runs send email. Run now never does.</p>
        <TestEmail key={suite?.id ?? 'new'} suiteId={suite?.id ?? null} />
      </fieldset>
      {editor.conflict && (
        <ChangedNotice className="suite-conflict" onDiscard={discard} />
      )}
      {editor.saveError && <p role="alert">{editor.saveError}</p>}
      {editor.saved && <p role="status">Saved</p>}
      <div className="suite-editor-actions">
        {/* While it saves, Save refuses presses but keeps the focus a
            press gave it: a disabled button would drop it to the page. */}
        <button type="submit" className="primary" title={tooltip(`Save (${platformText('⌘S', 'Ctrl+S')})`)} disabled={!complete} aria-disabled={saving || undefined}>
          Save
        </button>
        <button type="button" onClick={onClose}>
          Close
        </button>
      </div>
    </form>
  );
}
