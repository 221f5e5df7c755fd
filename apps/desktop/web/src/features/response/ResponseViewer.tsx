// One run as the user reads it: status, time and size, the body in the view
// its kind calls for, headers, tests, console output and the request as it
// was sent; and saving it as an example.

import { useEffect, useId, useMemo, useState } from 'react';
import type { RequestRun } from '../../model';
import { useLayoutStore } from '../../state';
import { TabStrip } from '../editing';
import { CodeView } from './CodeView';
import { prettyLines, textLines } from './codeLines';
import { indexPrettyJson, TOO_MANY_LINES } from '../bodies';
import { HtmlPreview, ImageView, PdfView } from './BodyPreviews';
import { SaveExample } from './SaveExample';
import { SVG_TYPE, SvgImageView } from './SvgImageView';
import { automaticView, bodyText, contentTypeOf, formatSize, imageTypeOf, isPdf, sentBodyText, statusClass } from './derive';
import type { BodyView } from './derive';

export interface ResponseViewerProps {
  run: RequestRun | null;
  sending: boolean;
  projectId?: string;
  requestId?: string;
  onExampleSaved?: () => void;
  readOnly?: boolean;
}

type Section = 'body' | 'headers' | 'tests' | 'console' | 'request';

// Marks the first frame with a new run's body on screen, which the response
// viewer benchmark reads (bench/response_viewer).
export const BODY_SHOWN_MARK = 'quorvane:body-shown';

// The JSON view's budget: past this many printed lines a body is shown as
// in the Plain view. The line index takes 8 bytes a line, and the table of
// rows 8 more when a line goes on in further rows: at most 64 MB for a body
// within the budget, whatever its shape or depth.
export const JSON_VIEW_MAX_LINES = 4_000_000;
export const JSON_TOO_LARGE_NOTICE = 'This body is too large to format (more than 4,000,000 lines); it is shown as plain text.';

const VIEW_LABELS: [BodyView, string][] = [
  ['plain', 'Plain'],
  ['html', 'HTML'],
  ['json', 'JSON'],
  ['pdf', 'PDF'],
  ['image', 'Image'],
];

interface BodyFacts {
  contentType: string;
  text: string;
  imageType: string | null;
  pdf: boolean;
}

function bodyFacts(run: RequestRun | null): BodyFacts {
  const response = run?.response;
  if (!response) return { contentType: '', text: '', imageType: null, pdf: false };
  const contentType = contentTypeOf(response.headers);
  const text = bodyText(response);
  return { contentType, text, imageType: imageTypeOf(contentType, response.body), pdf: isPdf(contentType, text) };
}

export function ResponseViewer({ run, sending, projectId, requestId, onExampleSaved, readOnly = false }: ResponseViewerProps) {
  const indent = useLayoutStore((s) => s.indent);
  const facts = useMemo(() => bodyFacts(run), [run]);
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
  // The JSON view prints only the lines it shows, from an index of the
  // printed text; invalid JSON shows as it came, and a body past the
  // budget as in the Plain view.
  const showJson = view === 'json';
  const jsonLines = useMemo(() => {
    if (!showJson) return null;
    const pretty = indexPrettyJson(facts.text, indent, JSON_VIEW_MAX_LINES);
    if (pretty === TOO_MANY_LINES) return null;
    return pretty ? prettyLines(pretty) : textLines(facts.text, true);
  }, [showJson, facts.text, indent]);
  const jsonTooLarge = showJson && jsonLines === null;
  const showPlain = view === 'plain' || jsonTooLarge;
  const plainLines = useMemo(() => (showPlain ? textLines(facts.text, false) : null), [showPlain, facts.text]);
  const showSent = section === 'request';
  const sentText = useMemo(() => (run && showSent ? sentBodyText(run.prepared.body, indent) : ''), [run, showSent, indent]);
  const bodyShown = !sending && run?.response != null && section === 'body';
  useEffect(() => {
    if (bodyShown) requestAnimationFrame(() => performance.mark(BODY_SHOWN_MARK));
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
  const passed = run.tests.filter((t) => t.passed).length;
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
    else if (view === 'html') shown = <HtmlPreview text={facts.text} sentUrl={run.prepared.url} />;
    else if (view === 'pdf') shown = <PdfView base64Body={response?.body ?? ''} />;
    else if (view === 'image' && facts.imageType === SVG_TYPE) shown = <SvgImageView base64Body={response?.body ?? ''} />;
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
    content = (
      <table className="response-headers" aria-label="Response headers">
        <tbody>
          {(response?.headers ?? []).map(([name, value], i) => (
            <tr key={i}>
              <th scope="row">{name}</th>
              <td>{value}</td>
            </tr>
          ))}
        </tbody>
      </table>
    );
  } else if (section === 'tests') {
    content = (
      <ul className="response-tests" aria-label="Test results">
        {run.tests.map((test, i) => (
          <li key={i} className={test.passed ? 'pass' : 'fail'}>
            {test.passed ? 'PASS' : 'FAIL'} {test.name}
            {test.error !== null && test.error !== '' ? ` — ${test.error}` : ''}
          </li>
        ))}
      </ul>
    );
  } else if (section === 'console') {
    content = (
      <ol className="response-console" aria-label="Console output">
        {run.console.map((line, i) => (
          <li key={i} className={`console-${line.level}`}>
            [{line.level}] {line.message}
          </li>
        ))}
      </ol>
    );
  } else {
    const { prepared } = run;
    content = (
      <div className="response-request" aria-label="Sent request">
        <p>
          {prepared.method} {prepared.url}
        </p>
        {prepared.headers.length > 0 && <pre>{prepared.headers.map(([name, value]) => `${name}: ${value}`).join('\n')}</pre>}
        {sentText !== '' && <pre>{sentText}</pre>}
      </div>
    );
  }

  return (
    <section className="response-viewer" aria-label="Response">
      {run.error !== null && <p role="alert">Request failed: {run.error}</p>}
      {run.preScriptError !== null && <p role="alert">Pre-request script error: {run.preScriptError}</p>}
      {run.testScriptError !== null && <p role="alert">Post-response script error: {run.testScriptError}</p>}
      <TabStrip label="Response sections" tabs={sections} selected={section} onSelect={(id) => setSection(id as Section)} aside={summary}>
        {content}
      </TabStrip>
    </section>
  );
}
