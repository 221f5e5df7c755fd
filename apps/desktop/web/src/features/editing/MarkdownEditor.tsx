// A Markdown description: written in a text area, previewed as the core
// renders it. Rendering waits until typing pauses, and only the answer to
// the latest call is shown.

import { useEffect, useRef, useState } from 'react';
import type { MouseEvent } from 'react';
import { openExternal, renderMarkdown } from '../../commands';
import { errorMessage } from '../../platform';
import { TabStrip } from './TabStrip';

export interface MarkdownEditorProps {
  label: string;
  value: string;
  onChange: (text: string) => void;
  readOnly?: boolean;
}

export const RENDER_DELAY_MS = 300;
const PLACEHOLDER = 'Write Markdown: # headings, **bold**, lists, `code`, tables…';
const MODES = [
  { id: 'edit', label: 'Edit' },
  { id: 'preview', label: 'Preview' },
];
const OPENED_SCHEMES = new Set(['http:', 'https:', 'mailto:']);

const isBlank = (text: string) => text.trim() === '';

// Links open in the browser, never in the window; only absolute http,
// https and mailto addresses open at all.
function followLink(event: MouseEvent<HTMLElement>) {
  const link = (event.target as Element | null)?.closest?.('a');
  if (!link || !event.currentTarget.contains(link)) return;
  event.preventDefault();
  const href = link.getAttribute('href');
  if (href === null) return;
  let url: URL;
  try {
    url = new URL(href);
  } catch {
    return;
  }
  if (OPENED_SCHEMES.has(url.protocol)) openExternal(href).catch(() => {});
}

interface Rendered {
  html: string | null;
  error: string | null;
}

// While the preview shows a non-blank text, each change (and showing it)
// renders after a pause; the last answer stays for the editor's lifetime.
function useRendering(value: string, visible: boolean): Rendered {
  const [rendered, setRendered] = useState<Rendered>({ html: null, error: null });
  const calls = useRef(0);
  const wanted = visible && !isBlank(value);
  useEffect(() => {
    if (!wanted) return;
    const timer = setTimeout(() => {
      const call = ++calls.current;
      renderMarkdown(value).then(
        (html) => {
          if (call === calls.current) setRendered({ html, error: null });
        },
        (failure: unknown) => {
          if (call === calls.current) setRendered((last) => ({ ...last, error: errorMessage(failure) }));
        },
      );
    }, RENDER_DELAY_MS);
    return () => clearTimeout(timer);
  }, [value, wanted]);
  return rendered;
}

function Preview({ value, rendered }: { value: string; rendered: Rendered }) {
  let content;
  if (isBlank(value)) content = <p className="md-muted">Nothing written yet.</p>;
  else if (rendered.error !== null) content = <p role="alert">{rendered.error}</p>;
  else if (rendered.html !== null) content = <div className="md-rendered" onClick={followLink} dangerouslySetInnerHTML={{ __html: rendered.html }} />;
  return <div className="md-preview">{content}</div>;
}

export function MarkdownEditor({ label, value, onChange, readOnly = false }: MarkdownEditorProps) {
  const [mode, setMode] = useState('edit');
  const rendered = useRendering(value, readOnly || mode === 'preview');
  if (readOnly) {
    return (
      <div className="md-editor">
        <Preview value={value} rendered={rendered} />
      </div>
    );
  }
  return (
    <div className="md-editor md-tabs">
      <TabStrip label={`${label} mode`} tabs={MODES} selected={mode} onSelect={setMode}>
        {mode === 'edit' ? (
          <textarea className="md-input" aria-label={label} rows={12} placeholder={PLACEHOLDER} value={value} onChange={(e) => onChange(e.target.value)} />
        ) : (
          <Preview value={value} rendered={rendered} />
        )}
      </TabStrip>
    </div>
  );
}
