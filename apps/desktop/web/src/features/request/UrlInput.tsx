// The URL field's text input, over an overlay that shows the same text
// with each "{{name}}" marked known or missing. The input's own text is drawn
// transparent; the overlay scrolls with it. Drawn again only when its own
// props change: a key typed in another field of the request leaves it be.
// The overlay draws the part of the URL around the input's view only, the
// rest as gaps of its width: each mark drawn and laid out again costs a
// key, and the input holds a URL of up to LONG_URL characters, some
// hundreds of references (a longer one is edited in a code editor, see
// UrlField).

import { useImperativeHandle, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { Ref } from 'react';
import { TextInput } from '../../toolkit';
import type { LineSelection } from '../editing';
import { MARKED_BLOCK, monospaceAdvance, spanInView, widthAt } from './urlView';
import type { Span } from './urlView';
import { splitUrlWithin } from './variableMarks';

interface View extends Span {
  // The font's one advance for the text around the span; null when unknown.
  advance: number | null;
}

// Text of the URL outside the span: a gap as wide as it is drawn where its
// width is known, else the text.
function Gap({ text, advance }: { text: string; advance: number | null }) {
  if (text === '') return null;
  const width = widthAt(text, advance);
  return width === null ? <span>{text}</span> : <span className="url-field-gap" style={{ width }} />;
}

export interface UrlInputProps {
  value: string;
  onChange: (url: string) => void;
  defined: Set<string>;
  readOnly: boolean;
  // The focus, the caret and the selection handed between this input and
  // the editor that takes its place for a long URL (see LineEditor).
  handOff: { current: LineSelection | null };
  placeholder: string;
  ref?: Ref<HTMLElement>;
}

export function UrlInput({ value, onChange, defined, readOnly, handOff, placeholder, ref }: UrlInputProps) {
  const input = useRef<HTMLInputElement>(null);
  const overlay = useRef<HTMLDivElement>(null);
  useImperativeHandle(ref, () => input.current!, []);
  useLayoutEffect(() => {
    const field = input.current!;
    const taken = handOff.current;
    if (taken) {
      handOff.current = null;
      field.focus();
      field.setSelectionRange(Math.min(taken.anchor, taken.head), Math.max(taken.anchor, taken.head), taken.anchor > taken.head ? 'backward' : 'forward');
    }
    return () => {
      if (field.ownerDocument.activeElement !== field) return;
      const [start, end] = [field.selectionStart ?? 0, field.selectionEnd ?? 0];
      handOff.current = field.selectionDirection === 'backward' ? { anchor: end, head: start } : { anchor: start, head: end };
    };
  }, [handOff]);
  const [view, setView] = useState<View>({ from: 0, to: 2 * MARKED_BLOCK, advance: null });
  // Measured once the URL reaches past its span.
  const advance = useRef<number | null | undefined>(undefined);
  const span = useMemo(() => splitUrlWithin(value, view.from, view.to), [value, view.from, view.to]);
  const follow = () => {
    const field = input.current;
    const shown = overlay.current;
    if (!field || !shown) return;
    const next = spanInView(field);
    if (advance.current === undefined && (next.from > 0 || next.to < field.value.length)) advance.current = monospaceAdvance(shown);
    const known = advance.current ?? null;
    setView((held) => (held.from === next.from && held.to === next.to && held.advance === known ? held : { ...next, advance: known }));
    shown.scrollLeft = field.scrollLeft;
  };
  useLayoutEffect(follow, [value, view]);
  return (
    <div className="url-field">
      <div ref={overlay} className="url-field-overlay" aria-hidden="true">
        <Gap text={value.slice(0, span.from)} advance={view.advance} />
        {span.pieces.map((piece, i) =>
          piece.kind === 'text' ? (
            <span key={i}>{piece.text}</span>
          ) : (
            <mark key={i} data-state={defined.has(piece.name) ? 'ok' : 'missing'}>
              {piece.text}
            </mark>
          ),
        )}
        <Gap text={value.slice(span.to)} advance={view.advance} />
      </div>
      <TextInput
        ref={input}
        className="url-field-input"
        aria-label="URL"
        placeholder={placeholder}
        spellCheck={false}
        autoComplete="off"
        value={value}
        readOnly={readOnly}
        onText={onChange}
        onScroll={follow}
        onKeyUp={follow}
        onSelect={follow}
      />
    </div>
  );
}
