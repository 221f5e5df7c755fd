// The request as a curl or PHP snippet, made by the core from the request
// as edited; only the answer to the latest call is shown. While the request
// is being typed, the snippet is asked for once typing pauses: a call per
// key would put a round trip through the core, and a new snippet to draw,
// behind every key. Copy copies the request as typed: it waits for the
// keys typed before the press, and when the snippet shown is of the
// request as it was before them, it asks for the current one and copies
// that.

import { useCallback, useEffect, useRef, useState } from 'react';
import { requestSnippet } from '../../commands';
import type { RequestTarget } from '../../commands';
import { errorMessage } from '../../platform';
import { sameExcept } from '../../state';
import type { RequestItem, SnippetLanguage } from '../../model';
import { SegmentedChoice, startOf } from '../../toolkit';

export interface CodePanelProps {
  target: RequestTarget;
  // The request as it is now, which a press reads once the keys typed
  // before it are in (the target given is of the render before them).
  current?: () => RequestTarget;
  onClose: () => void;
}

// What a snippet was made of.
interface Made {
  target: RequestTarget;
  language: SnippetLanguage;
}

// Whether two drafts make the same snippet: they differ at most in the
// parts of a request a snippet leaves out, its description and scripts.
export function sameForSnippet(a: RequestItem, b: RequestItem): boolean {
  return a === b || sameExcept(a, b, ['description', 'scripts']);
}

// The snippet shown is of `now` when it was made of the same request,
// environment and language, and of a draft that makes the same snippet.
function madeOf(made: Made, now: RequestTarget, language: SnippetLanguage): boolean {
  const { target } = made;
  return (
    made.language === language &&
    target.projectId === now.projectId &&
    target.requestId === now.requestId &&
    target.environmentId === now.environmentId &&
    sameForSnippet(target.draft, now.draft)
  );
}

// While a request is typed, its snippet waits for typing to pause: drawing
// the text area anew costs a frame for a short snippet but about 300 ms
// for one of a 300 KB body.
export const SNIPPET_DELAY_MS = 150;

// The most of a snippet the text area holds. The engine lays out a text
// area's whole text whenever it changes, about 0.8 ms a kilobyte here: a
// snippet of a 300 KB body held the page for 300 ms each time it came,
// and keys typed meanwhile waited. A longer snippet shows its first lines
// up to this length; Copy to clipboard copies all of it.
export const SNIPPET_SHOWN = 16_384;
export const SNIPPET_CUT = 'Only the start of this long snippet is shown; Copy to clipboard copies all of it.';

const LANGUAGES: (readonly [SnippetLanguage, string])[] = [
  ['curl', 'cURL'],
  ['php', 'PHP'],
];

export function CodePanel({ target, current, onClose }: CodePanelProps) {
  const [language, setLanguage] = useState<SnippetLanguage>('curl');
  const [snippet, setSnippet] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [copied, setCopied] = useState<string | null>(null);
  const calls = useRef(0);
  const asked = useRef<{ draft: unknown; language: SnippetLanguage } | null>(null);
  // The snippet shown and what it was made of.
  const shown = useRef<{ text: string; made: Made } | null>(null);
  const { projectId, requestId, environmentId, draft } = target;

  useEffect(() => {
    const call = ++calls.current;
    const ask = () =>
      requestSnippet(projectId, requestId, environmentId, draft, language).then(
        (text) => {
          if (call !== calls.current) return;
          shown.current = { text, made: { target: { projectId, requestId, environmentId, draft }, language } };
          setSnippet(text);
          setError(null);
        },
        (failure: unknown) => {
          if (call !== calls.current) return;
          // A snippet of the request as it was before is not one to copy
          // beside the reason this one was refused.
          shown.current = null;
          setSnippet(null);
          setError(errorMessage(failure));
        },
      );
    // Only an edit of the request waits; opening the panel, another
    // language or another environment asks at once.
    const typing = asked.current !== null && asked.current.language === language && asked.current.draft !== draft;
    asked.current = { draft, language };
    if (!typing) {
      void ask();
      return undefined;
    }
    const timer = setTimeout(() => void ask(), SNIPPET_DELAY_MS);
    return () => clearTimeout(timer);
  }, [projectId, requestId, environmentId, draft, language]);

  const choose = useCallback((next: SnippetLanguage) => {
    shown.current = null;
    setSnippet(null);
    setError(null);
    setCopied(null);
    setLanguage(next);
  }, []);
  const copy = () => {
    const now = current?.() ?? target;
    const made = shown.current;
    if (made === null) return;
    const text = madeOf(made.made, now, language)
      ? Promise.resolve(made.text)
      : requestSnippet(now.projectId, now.requestId, now.environmentId, now.draft, language);
    text
      .then((t) => navigator.clipboard.writeText(t))
      .then(
        () => setCopied('Copied'),
        (failure: unknown) => setCopied(errorMessage(failure)),
      );
  };

  return (
    <aside className="snippet-panel" aria-label="Code snippet">
      <div className="snippet-panel-header">
        <h2>Code</h2>
        <button type="button" className="icon-button" aria-label="Close code panel" onClick={onClose}>
          ×
        </button>
      </div>
      <SegmentedChoice legend="Language" name="snippet-language" options={LANGUAGES} value={language} onChoose={choose} />
      <p className="hint">
        Variables come from the active environment. Secret variables stay as {'{{name}}'}, and pre-request scripts are not run.
      </p>
      {error !== null && <p role="alert">{error}</p>}
      {snippet === null && error === null && <p className="hint">Generating…</p>}
      {snippet !== null && (
        <>
          <textarea aria-label="Snippet" readOnly wrap="soft" value={startOf(snippet, SNIPPET_SHOWN)} />
          {snippet.length > SNIPPET_SHOWN && <p className="hint">{SNIPPET_CUT}</p>}
          <div>
            <button type="button" onClick={copy}>
              Copy to clipboard
            </button>{' '}
            {copied !== null && <span role="status">{copied}</span>}
          </div>
        </>
      )}
    </aside>
  );
}
