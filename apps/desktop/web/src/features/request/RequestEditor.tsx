// The view of a request tab: the request line, the sections of the request
// as edited, the response beside or below it, and the snippet panel.
// Nothing is checked before sending: what is wrong comes back from the core.

import { useCallback, useMemo, useRef, useState } from 'react';
import type { ReactNode } from 'react';
import { sendRequest } from '../../commands';
import { errorMessage } from '../../platform';
import type { Auth, Body, KeyValue, RequestItem, Scripts, TlsVerification } from '../../model';
import { changedElsewhere, isDirty, selectActiveEnvironment, useEnvironmentsStore, useLayoutStore, useTabsStore } from '../../state';
import type { RequestTab, TabsState } from '../../state';
import { CODE_PANEL_PANE, markLatest, methodLabel, platformText, requestPane, SplitPane, tooltip, useCommand, useFollowApart } from '../../toolkit';
import { AuthEditor, ChangedNotice, CodeEditor, HELD_TEXT, KeyValueTable, MarkdownEditor, OpenDocsButton, TabStrip } from '../editing';
import { ExamplesList } from '../response';
import { BodyEditor } from './BodyEditor';
import { CodePanel, sameForSnippet } from './CodePanel';
import { defaultSection } from './defaultSection';
import type { SectionId } from './defaultSection';
import { readParams, writeParams } from './params';
import { RequestSettings } from './RequestSettings';
import { UrlField } from './UrlField';
import { useDefinedNames } from './useDefinedNames';

export const METHODS = ['GET', 'POST', 'PUT', 'PATCH', 'DELETE', 'HEAD', 'OPTIONS'];

const SECTIONS: { id: SectionId; label: string }[] = [
  { id: 'params', label: 'Params' },
  { id: 'headers', label: 'Headers' },
  { id: 'body', label: 'Body' },
  { id: 'auth', label: 'Auth' },
  { id: 'pre', label: 'Pre-request' },
  { id: 'tests', label: 'Post-response' },
  { id: 'docs', label: 'Docs' },
  { id: 'settings', label: 'Settings' },
];

export interface RequestEditorProps {
  tab: RequestTab;
  readOnly: boolean;
  shared: boolean;
  signedIn: boolean;
  // The viewer of this tab's run; without one only the sections show.
  response?: ReactNode;
  // The shell's actions: whether the project store kept the request
  // (throwing when it no longer exists), and deleting an example.
  saveRequest: (projectId: string, request: RequestItem) => Promise<boolean>;
  deleteExample?: (projectId: string, requestId: string, exampleId: string) => void;
}

const tabs = useTabsStore;
const tabIn = (s: Pick<TabsState, 'tabs'>, requestId: string) => s.tabs.find((t): t is RequestTab => t.kind === 'request' && t.requestId === requestId);
const tabOf = (requestId: string) => tabIn(tabs.getState(), requestId);

// The tab given to the editor may hold its scripts' texts and its
// description as they were when something else of the tab last changed
// (see useTabOutsideTexts): what shows, sends or saves them reads the tab
// as the store holds it now. Their editors are drawn again for their own
// texts alone.
function ScriptEditor({ requestId, part, onChange, readOnly }: { requestId: string; part: keyof Scripts; onChange: (text: string) => void; readOnly: boolean }) {
  const value = useTabsStore((s) => tabIn(s, requestId)?.draft.scripts[part]) ?? '';
  return (
    <CodeEditor
      label={part === 'preRequest' ? 'Pre-request script' : 'Post-response script'}
      value={value}
      onChange={onChange}
      language="javascript"
      readOnly={readOnly}
      fill
    />
  );
}

// The description, read from the store as the script editors read theirs
// (a key typed in it leaves the rest of the editor alone), but for the text
// its own text area gave last: the editor holds that one already, and is
// not drawn again for a key typed in it.
function DescriptionEditor({ requestId, onChange, readOnly }: { requestId: string; onChange: (text: string) => void; readOnly: boolean }) {
  // The text the text area gave last, until the store holds another.
  const typed = useRef<string | null>(null);
  const value = useTabsStore((s) => {
    const text = tabIn(s, requestId)?.draft.description ?? '';
    if (text === typed.current) return HELD_TEXT;
    typed.current = null;
    return text;
  });
  const onText = useCallback(
    (text: string) => {
      typed.current = text;
      onChange(text);
    },
    [onChange],
  );
  return <MarkdownEditor label="Request description" value={value} onChange={onText} readOnly={readOnly} />;
}

// The Params rows, read from the URL as the store holds it (so a key typed
// in the URL field leaves the rest of the editor alone), and taken apart
// from that key (see useFollowApart); the URL the rows wrote last shows at
// once.
function ParamsTable({ requestId, readOnly }: { requestId: string; readOnly: boolean }) {
  const written = useRef<string | null>(null);
  const url = useFollowApart(
    useTabsStore((s) => tabIn(s, requestId)?.draft.url) ?? '',
    useCallback((next: string) => next === written.current, []),
  );
  const rows = useMemo(() => readParams(url), [url]);
  const onChange = useCallback(
    (edited: KeyValue[]) => {
      const next = writeParams(tabOf(requestId)?.draft.url ?? '', edited);
      written.current = next;
      tabs.getState().updateDraft(requestId, (r) => ({ ...r, url: next }));
    },
    [requestId],
  );
  return useMemo(
    () => <KeyValueTable label="Param" rows={rows} onChange={onChange} showEnabled={false} readOnly={readOnly} />,
    [rows, onChange, readOnly],
  );
}

// The snippet panel, following every edit of the request but those of its
// description and scripts, which a snippet leaves out: typing them asks for
// none.
function LiveCodePanel({ projectId, requestId, environmentId, onClose }: { projectId: string; requestId: string; environmentId: string | null; onClose: () => void }) {
  const held = useRef<RequestItem | undefined>(undefined);
  const draft = useTabsStore((s) => {
    const next = tabIn(s, requestId)?.draft;
    if (next === undefined || held.current === undefined || !sameForSnippet(held.current, next)) held.current = next;
    return held.current;
  });
  if (!draft) return null;
  // A copy right after typing reads the request as the store has it once
  // the keys are in, a render ahead of this one.
  const current = () => ({ projectId, requestId, environmentId, draft: tabOf(requestId)?.draft ?? draft });
  return <CodePanel target={{ projectId, requestId, environmentId, draft }} current={current} onClose={onClose} />;
}

// Marks the moment a send's answer reached the page, which the response
// viewer benchmark reads (bench/response_viewer).
export const RUN_RECEIVED_MARK = 'quorvane:run-received';

// The answer goes to the tab that sent, whichever tab is shown by then.
export async function sendTab(projectId: string, requestId: string, environmentId: string | null, draft: RequestItem): Promise<string | null> {
  tabs.getState().setSending(requestId, true);
  try {
    const run = await sendRequest(projectId, requestId, environmentId, draft);
    markLatest(RUN_RECEIVED_MARK);
    tabs.getState().setRun(requestId, run);
    return null;
  } catch (failure) {
    return errorMessage(failure);
  } finally {
    tabs.getState().setSending(requestId, false);
  }
}

export function RequestEditor({ tab, readOnly, shared, signedIn, response, saveRequest, deleteExample }: RequestEditorProps) {
  const { projectId, requestId, draft } = tab;
  const layout = useLayoutStore((s) => s.layout);
  const codePanelOpen = useLayoutStore((s) => s.codePanelOpen);
  const environment = useEnvironmentsStore(selectActiveEnvironment);
  const environmentId = environment?.id ?? null;
  const defined = useDefinedNames(projectId, tab.run);
  const [error, setError] = useState<string | null>(null);
  const [fallbackSection] = useState(() => defaultSection(draft));
  const section = (tab.section as SectionId | undefined) ?? fallbackSection;
  const dirty = isDirty(tab);
  const canSave = !readOnly && dirty;

  const update = useCallback((change: (request: RequestItem) => RequestItem) => tabs.getState().updateDraft(requestId, change), [requestId]);
  const set = useCallback(<K extends keyof RequestItem>(key: K, value: RequestItem[K]) => update((r) => ({ ...r, [key]: value })), [update]);
  const setUrl = useCallback((url: string) => set('url', url), [set]);
  // A request just made is ready for its URL.
  const focusUrl = useTabsStore((s) => s.focusUrlOf === requestId);
  const urlFocused = useCallback(() => tabs.getState().urlFocused(requestId), [requestId]);

  const send = () => {
    if (tabOf(requestId)?.sending) return;
    setError(null);
    void sendTab(projectId, requestId, environmentId, tabOf(requestId)?.draft ?? draft).then((failure) => failure !== null && setError(failure));
  };
  const save = async () => {
    // As the tab is now: the keys typed before the press may have made it
    // dirty since this render.
    const current = tabOf(requestId);
    if (readOnly || !current || !isDirty(current)) return;
    setError(null);
    const edited = current.draft;
    try {
      if (!(await saveRequest(projectId, edited))) return;
      // Typing that went on while the save was under way stays an edit.
      const latest = tabOf(requestId)?.draft;
      tabs.getState().markSaved(requestId, edited);
      if (latest && latest !== edited) update(() => latest);
    } catch (failure) {
      setError(errorMessage(failure));
    }
  };
  // The stored request, which someone else saved, replaces the edits.
  const discard = () => tabs.getState().markSaved(requestId, tab.saved);
  useCommand('send', send);
  useCommand('save', () => void save());

  const sendKeys = platformText('⌘↵', 'Ctrl+Enter');
  const saveKeys = platformText('⌘S', 'Ctrl+S');

  // The section shown is drawn again only when what it shows changes: a
  // key in the URL field leaves a long script's editor alone, and a key in
  // the editor leaves the other sections alone.
  // The Params rows, the scripts' editors and the description read their
  // texts themselves.
  const shownPart =
    section === 'headers' ? draft.headers
    : section === 'body' ? draft.body
    : section === 'auth' ? draft.auth
    : section === 'params' || section === 'pre' || section === 'tests' || section === 'docs' ? null
    : draft.tlsVerification;
  const verifies = environment?.verifyTls ?? true;
  const examples = tab.saved.examples;
  const content = useMemo(() => {
    let content: ReactNode;
    switch (section) {
      case 'params':
        content = <ParamsTable requestId={requestId} readOnly={readOnly} />;
        break;
      case 'headers':
        content = <KeyValueTable label="Header" rows={draft.headers} onChange={(rows) => set('headers', rows)} readOnly={readOnly} />;
        break;
      case 'body':
        content = <BodyEditor body={draft.body} onChange={(body: Body) => set('body', body)} readOnly={readOnly} />;
        break;
      case 'auth':
        content = <AuthEditor auth={draft.auth} onChange={(auth: Auth) => set('auth', auth)} allowInherit readOnly={readOnly} />;
        break;
      case 'pre':
      case 'tests': {
        const key: keyof Scripts = section === 'pre' ? 'preRequest' : 'test';
        content = (
          <ScriptEditor
            key={key}
            requestId={requestId}
            part={key}
            onChange={(text) => update((r) => ({ ...r, scripts: { ...r.scripts, [key]: text } }))}
            readOnly={readOnly}
          />
        );
        break;
      }
      case 'docs':
        content = (
          <section className="request-docs" aria-label="Documentation">
            <div className="request-docs-head">
              <OpenDocsButton projectId={projectId} requestId={requestId} shared={shared} signedIn={signedIn} />
            </div>
            <DescriptionEditor requestId={requestId} onChange={(text) => set('description', text)} readOnly={readOnly} />
            <ExamplesList
              examples={tab.saved.examples}
              readOnly={readOnly}
              {...(deleteExample ? { onDelete: (exampleId: string) => deleteExample(projectId, requestId, exampleId) } : {})}
            />
          </section>
        );
        break;
      case 'settings':
        content = (
          <RequestSettings
            tlsVerification={draft.tlsVerification}
            onChange={(choice: TlsVerification) => set('tlsVerification', choice)}
            environmentVerifies={environment?.verifyTls ?? true}
            readOnly={readOnly}
          />
        );
        break;
    }
    return content;
  }, [section, shownPart, readOnly, verifies, examples, projectId, requestId, shared, signedIn, deleteExample, update, set]);

  // What a key in the URL field does not change is the same element again,
  // and not drawn again for it.
  const sections = useMemo(
    () => (
      <div className="request-sections">
        <TabStrip label="Request sections" tabs={SECTIONS} selected={section} onSelect={(id) => tabs.getState().setSection(requestId, id)}>
          {content}
        </TabStrip>
      </div>
    ),
    [section, requestId, content],
  );
  const pane = useMemo(() => requestPane(layout), [layout]);
  const main = useMemo(
    () => <div className="request-editor-main">{response ? <SplitPane pane={pane} first={sections} second={response} /> : sections}</div>,
    [response, pane, sections],
  );
  const setCodePanelOpen = useLayoutStore.getState().setCodePanelOpen;
  const body = useMemo(
    () => (
      <div className="request-editor-body">
        <SplitPane
          pane={CODE_PANEL_PANE}
          collapsed={!codePanelOpen}
          first={main}
          second={codePanelOpen && <LiveCodePanel projectId={projectId} requestId={requestId} environmentId={environmentId} onClose={() => setCodePanelOpen(false)} />}
        />
      </div>
    ),
    [codePanelOpen, main, projectId, requestId, environmentId, setCodePanelOpen],
  );
  const { method } = draft;
  const methodSelect = useMemo(
    () => (
      <select aria-label="Method" className="method-select" data-method={methodLabel(method)} value={method} disabled={readOnly} onChange={(e) => set('method', e.target.value)}>
        {(METHODS.includes(method) ? METHODS : [...METHODS, method]).map((m) => (
          <option key={m} value={m}>
            {m}
          </option>
        ))}
      </select>
    ),
    [method, readOnly, set],
  );

  return (
    <section className="request-editor" aria-label="Request editor">
      <form
        className="request-line"
        onSubmit={(event) => {
          event.preventDefault();
          send();
        }}
      >
        {methodSelect}
        <UrlField value={draft.url} onChange={setUrl} defined={defined} readOnly={readOnly} takeFocus={focusUrl} onFocused={urlFocused} />
        <button type="submit" className="primary send-button" title={tooltip(`Send (${sendKeys})`)} disabled={tab.sending}>
          {tab.sending ? 'Sending…' : 'Send'}
          <span className="send-shortcut" aria-hidden="true">
            {sendKeys}
          </span>
        </button>
        <button type="button" title={tooltip(`Save (${saveKeys})`)} disabled={!canSave} onClick={() => void save()}>
          Save
        </button>
        <button type="button" aria-pressed={codePanelOpen} onClick={() => setCodePanelOpen(!codePanelOpen)}>
          Code
        </button>
      </form>
      {error !== null && (
        <p role="alert" className="request-error">
          {error}
        </p>
      )}
      {body}
      {/* At the foot, where showing it moves nothing above it: it comes
          while the user types, in the URL field as in the sections. */}
      {changedElsewhere(tab) && <ChangedNotice className="request-notice" onDiscard={discard} />}
    </section>
  );
}
