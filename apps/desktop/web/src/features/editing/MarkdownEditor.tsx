// A Markdown description: written in a text area, previewed as the core
// renders it. Rendering waits until typing pauses, and only the answer to
// the latest call is shown.

import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useReducer, useRef, useState } from 'react';
import type { MouseEvent, RefObject } from 'react';
import { openExternal, renderMarkdown } from '../../commands';
import { errorMessage } from '../../platform';
import { ImagesHeld, startOf, TextArea } from '../../toolkit';
import { drawHeldImages } from './drawnImages';
import { lineBreakOf, withLineBreak } from './lineBreaks';
import { holdRemoteImages } from './heldImages';
import { TabStrip } from './TabStrip';

// What a caller that keeps the text elsewhere (a store) gives as `value`
// while that text is the one typed here last: the editor holds it already,
// so the caller need not draw it again for every key. A text given after
// it is put in, whichever it is (the one given before it too).
export const HELD_TEXT: unique symbol = Symbol('held text');

export interface MarkdownEditorProps {
  label: string;
  value: string | typeof HELD_TEXT;
  onChange: (text: string) => void;
  readOnly?: boolean;
}

export const RENDER_DELAY_MS = 300;
// The preview renders a description's first lines up to this many
// characters: its HTML is laid out whole, and an imported or shared
// description may be megabytes of text. The text area holds all of it.
export const PREVIEW_SOURCE_MOST = 100_000;
export const PREVIEW_CUT_NOTE = 'Only the start of this long description is shown; Edit holds all of it.';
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
  // The text to render, none while the preview is hidden: a key typed then
  // leaves the effect as it was, so that it schedules no work of its own
  // (each effect to run costs the page a task, which behind a burst of
  // keys holds up the next key).
  const wanted = visible && !isBlank(value) ? startOf(value, PREVIEW_SOURCE_MOST) : null;
  useEffect(() => {
    if (wanted === null) return;
    const timer = setTimeout(() => {
      const call = ++calls.current;
      renderMarkdown(wanted).then(
        (html) => {
          if (call === calls.current) setRendered({ html, error: null });
        },
        (failure: unknown) => {
          if (call === calls.current) setRendered((last) => ({ ...last, error: errorMessage(failure) }));
        },
      );
    }, RENDER_DELAY_MS);
    return () => clearTimeout(timer);
  }, [wanted]);
  return rendered;
}

interface ImagesChoice {
  shown: boolean;
  show: () => void;
}

// Images by address show once the user asks, for as long as the editor
// shows this description, drawn apart from the page.
function RenderedHtml({ html, images }: { html: string; images: ImagesChoice }) {
  const held = useMemo(() => holdRemoteImages(html), [html]);
  const rendered = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!held.held || !images.shown) return;
    return drawHeldImages(rendered.current!);
  }, [held, images.shown]);
  return (
    <>
      {held.held && !images.shown && <ImagesHeld onShow={images.show} />}
      <div ref={rendered} className="md-rendered" onClick={followLink} dangerouslySetInnerHTML={{ __html: held.html }} />
    </>
  );
}

function Preview({ value, rendered, images }: { value: string; rendered: Rendered; images: ImagesChoice }) {
  let content;
  if (isBlank(value)) content = <p className="md-muted">Nothing written yet.</p>;
  else if (rendered.error !== null) content = <p role="alert">{rendered.error}</p>;
  else if (rendered.html !== null) content = <RenderedHtml html={rendered.html} images={images} />;
  return (
    <div className="md-preview">
      {value.length > PREVIEW_SOURCE_MOST && rendered.html !== null && <p className="hint cut-note">{PREVIEW_CUT_NOTE}</p>}
      {content}
    </div>
  );
}

interface InputProps {
  label: string;
  // The text it starts with, read once.
  initialText: () => string;
  onText: (text: string) => void;
  field: RefObject<HTMLTextAreaElement | null>;
}

// The text area holds its own text as it is typed, and is never drawn
// again for a key: a text area given its text writes the whole of it back
// as its default value at every key, work that grows with the text. Keys
// typed just before a press that takes it away still reach the text.
const MarkdownInput = memo(function MarkdownInput({ label, initialText, onText, field }: InputProps) {
  const [initial] = useState(initialText);
  return <TextArea ref={field} className="md-input" aria-label={label} rows={12} placeholder={PLACEHOLDER} defaultValue={initial} onText={onText} />;
});

export function MarkdownEditor({ label, value, onChange, readOnly = false }: MarkdownEditorProps) {
  const [mode, setMode] = useState('edit');
  // The text as the text area holds it: a value that differs from it was
  // changed by the caller (edits thrown away, a reload) and is put in.
  const shown = useRef(value === HELD_TEXT ? '' : value);
  // The text area gives line feeds: what it gives is handed on with the
  // line break of the text it was given (see lineBreaks).
  const [firstBreak] = useState(() => lineBreakOf(shown.current));
  const lineBreak = useRef(firstBreak);
  const text = value === HELD_TEXT ? shown.current : value;
  const rendered = useRendering(text, readOnly || mode === 'preview');
  const [imagesShown, setImagesShown] = useState(false);
  const images = useMemo(() => ({ shown: imagesShown, show: () => setImagesShown(true) }), [imagesShown]);
  const field = useRef<HTMLTextAreaElement | null>(null);
  const changed = useRef(onChange);
  changed.current = onChange;
  // Drawn again for keys typed ahead of a press that took the text area
  // away, which the caller need not draw (see HELD_TEXT): the preview
  // shows them.
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useLayoutEffect(() => {
    if (value === HELD_TEXT || value === shown.current) return;
    shown.current = value;
    lineBreak.current = lineBreakOf(value);
    if (field.current) field.current.value = value;
  }, [value]);
  const initialText = useCallback(() => shown.current, []);
  const onText = useCallback((typed: string) => {
    const text = withLineBreak(typed, lineBreak.current);
    shown.current = text;
    changed.current(text);
    if (field.current === null) redraw();
  }, []);
  if (readOnly) {
    return (
      <div className="md-editor">
        <Preview value={text} rendered={rendered} images={images} />
      </div>
    );
  }
  return (
    <div className="md-editor md-tabs">
      <TabStrip label={`${label} mode`} tabs={MODES} selected={mode} onSelect={setMode}>
        {mode === 'edit' ? (
          <MarkdownInput label={label} initialText={initialText} onText={onText} field={field} />
        ) : (
          <Preview value={text} rendered={rendered} images={images} />
        )}
      </TabStrip>
    </div>
  );
}
