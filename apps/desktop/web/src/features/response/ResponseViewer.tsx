// One run as the user reads it: status, time and size, the body in the view
// its kind calls for, headers, tests, console output and the request as it
// was sent; and saving it as an example.

import { useEffect, useId, useMemo, useState } from 'react';
import type { HeaderPair, RequestRun } from '../../model';
import { useLayoutStore } from '../../state';
import type { RunDerived } from '../../state';
import { clipped, markLatest } from '../../toolkit';
import { MESSAGE_SHOWN } from '../../platform';
import { TabStrip } from '../editing';
import { CodeView } from './CodeView';
import { HtmlPreview, ImageView, PdfView } from './BodyPreviews';
import { SaveExample } from './SaveExample';
import { SVG_TYPE, SvgImageView } from './SvgImageView';
import { HeadersTable } from './HeadersTable';
import { OutputList } from './OutputList';
import { SentRequest } from './SentRequest';
import { consoleEntries, passedCount, testEntries } from './outputEntries';
import { automaticView, formatSize, statusClass } from './derive';
import type { BodyView } from './derive';
import { bodyFacts, drawingStop, jsonLines as jsonLinesOf, plainLines as plainLinesOf, sentText as sentTextOf } from './runDerived';

export interface ResponseViewerProps {
  run: RequestRun | null;
  sending: boolean;
  projectId?: string;
  requestId?: string;
  onExampleSaved?: () => void;
  readOnly?: boolean;
  // Where what is derived from the run's body is kept with the run (a
  // tab's record); without it the viewer keeps it while it shows the run.
  derived?: RunDerived;
}

type Section = 'body' | 'headers' | 'tests' | 'console' | 'request';

// Marks the first frame with a new run's body on screen, which the response
// viewer benchmark reads (bench/response_viewer).
export const BODY_SHOWN_MARK = 'quorvane:body-shown';

export { JSON_VIEW_MAX_LINES } from './runDerived';
export const JSON_TOO_LARGE_NOTICE = 'This body is too large to format (more than 4,000,000 lines); it is shown as plain text.';

const NO_HEADERS: HeaderPair[] = [];

const VIEW_LABELS: [BodyView, string][] = [
  ['plain', 'Plain'],
  ['html', 'HTML'],
  ['json', 'JSON'],
  ['pdf', 'PDF'],
  ['image', 'Image'],
];

export function ResponseViewer({ run, sending, projectId, requestId, onExampleSaved, readOnly = false, derived }: ResponseViewerProps) {
  const indent = useLayoutStore((s) => s.indent);
  const own = useMemo((): RunDerived => ({}), [run]);
  const kept = derived ?? own;
  const facts = useMemo(() => bodyFacts(kept, run), [kept, run]);
  const [section, setSection] = useState<Section>('body');
  const [view, setView] = useState<BodyView>('plain');
  const [seen, setSeen] = useState<RequestRun | null>(null);
  const group = useId();
  // A new run chooses its section and body view once; the user's choices
  // then hold until the next run.
  if (run !== seen) {
    setSeen(run);
    if (run) {
      setSection(run.tests.length > 0 ? 'tests' : 'body');
      setView(run.response ? automaticView(facts.contentType, facts.text, facts.imageType) : 'plain');
    }
  }
  // A body past the JSON view's budget shows as in the Plain view.
  const showJson = view === 'json';
  const jsonLines = useMemo(() => (showJson ? jsonLinesOf(kept, facts.text, indent) : null), [showJson, kept, facts.text, indent]);
  const jsonTooLarge = showJson && jsonLines === null;
  const showPlain = view === 'plain' || jsonTooLarge;
  const plainLines = useMemo(() => (showPlain ? plainLinesOf(kept, facts.text) : null), [showPlain, kept, facts.text]);
  const tests = useMemo(() => testEntries(run?.tests ?? []), [run?.tests]);
  const passed = useMemo(() => passedCount(run?.tests ?? []), [run?.tests]);
  const consoleLines = useMemo(() => consoleEntries(run?.console ?? []), [run?.console]);
  const showSent = section === 'request';
  const sentText = useMemo(() => (run && showSent ? sentTextOf(kept, run, indent) : null), [kept, run, showSent, indent]);
  const bodyShown = !sending && run?.response != null && section === 'body';
  useEffect(() => {
    if (bodyShown) requestAnimationFrame(() => markLatest(BODY_SHOWN_MARK));
  }, [bodyShown, run]);

  if (sending) {
    return (
      <section className="response-viewer" aria-label="Response">
        <p className="response-empty">Sending…</p>
      </section>
    );
  }
  if (!run) {
    return (
      <section className="response-viewer" aria-label="Response">
        <p className="hint response-empty">Send the request to see the response.</p>
      </section>
    );
  }

  const response = run.response;
  const total = run.tests.length;
  const testsClass = total === 0 ? undefined : passed === total ? 'tests-pass' : 'tests-fail';
  const sections = [
    { id: 'body', label: 'Body' },
    { id: 'headers', label: 'Headers' },
    { id: 'tests', label: `Tests (${passed}/${total})`, ...(testsClass ? { className: testsClass } : {}) },
    { id: 'console', label: `Console (${run.console.length})` },
    { id: 'request', label: 'Request' },
  ];
  const offered = VIEW_LABELS.filter(([v]) => (v === 'pdf' ? facts.pdf : v === 'image' ? facts.imageType !== null : true));
  const canSave = !readOnly && projectId !== undefined && requestId !== undefined && onExampleSaved !== undefined;

  const summary = response && (
    <div className="response-summary">
      <span className="status-badge" aria-label="Status" data-status-class={statusClass(response.status)}>
        {response.status} {response.statusText}
      </span>
      <span aria-label="Time">{response.timeMs} ms</span>
      <span aria-label="Size">{formatSize(response.sizeBytes)}</span>
      {canSave && <SaveExample projectId={projectId} requestId={requestId} run={run} onSaved={onExampleSaved} />}
    </div>
  );

  let content;
  if (section === 'body') {
    let shown;
    if (view === 'json' && jsonLines) shown = <CodeView label="Response body" lines={jsonLines} />;
    else if (view === 'html') shown = <HtmlPreview text={facts.text} sentUrl={run.prepared.url} stop={drawingStop(kept, 'html')} />;
    else if (view === 'pdf') shown = <PdfView base64Body={response?.body ?? ''} />;
    else if (view === 'image' && facts.imageType === SVG_TYPE) shown = <SvgImageView base64Body={response?.body ?? ''} stop={drawingStop(kept, 'image')} />;
    else if (view === 'image' && facts.imageType !== null) shown = <ImageView imageType={facts.imageType} base64Body={response?.body ?? ''} />;
    else if (plainLines) shown = <CodeView label="Response body" lines={plainLines} />;
    const notice = jsonTooLarge && (
      <p className="hint response-notice" role="status">
        {JSON_TOO_LARGE_NOTICE}
      </p>
    );
    content = (
      <div className="response-body">
        <fieldset className="segmented response-body-views">
          <legend className="visually-hidden">Body view</legend>
          {offered.map(([value, label]) => (
            <label key={value}>
              <input type="radio" name={`${group}-view`} value={value} checked={view === value} onChange={() => setView(value)} />
              <span>{label}</span>
            </label>
          ))}
        </fieldset>
        {notice}
        {shown}
      </div>
    );
  } else if (section === 'headers') {
    content = <HeadersTable headers={response?.headers ?? NO_HEADERS} />;
  } else if (section === 'tests') {
    content = <OutputList key="tests" ordered={false} label="Test results" className="response-tests" entries={tests} />;
  } else if (section === 'console') {
    content = <OutputList key="console" ordered label="Console output" className="response-console" entries={consoleLines} />;
  } else {
    content = <SentRequest prepared={run.prepared} bodyText={sentText ?? ''} />;
  }

  return (
    <section className="response-viewer" aria-label="Response">
      {/* Each may quote what a script threw, or an address, of any length: shown as far as a message is. */}
      {run.error !== null && <p role="alert">Request failed: {clipped(run.error, MESSAGE_SHOWN)}</p>}
      {run.preScriptError !== null && <p role="alert">Pre-request script error: {clipped(run.preScriptError, MESSAGE_SHOWN)}</p>}
      {run.testScriptError !== null && <p role="alert">Post-response script error: {clipped(run.testScriptError, MESSAGE_SHOWN)}</p>}
      <TabStrip label="Response sections" tabs={sections} selected={section} onSelect={(id) => setSection(id as Section)} aside={summary}>
        {content}
      </TabStrip>
    </section>
  );
}
