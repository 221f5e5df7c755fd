// The URL field of a request: a text input over an overlay that marks each
// "{{name}}" known or missing (UrlInput), and for a URL past LONG_URL
// characters a code editor of one line (LineEditor) with the same marks.
// The engine's input lays its whole text out again at every key, which
// costs a key in a URL of 10,000 characters several times what it costs in
// a short one; the editor lays out and marks the part around its view only.
// Crossing the bound (a paste, a deletion) keeps the focus, the caret and
// the selection.

import { memo, useEffect, useMemo, useRef } from 'react';
import { LineEditor } from '../editing';
import type { LineSelection } from '../editing';
import { UrlInput } from './UrlInput';
import { urlMarks } from './variableMarks';

// Up to here a key typed into the input costs about what it costs in a
// short URL (a few ms more a key at 2,000 characters, the engine's own
// share and the marks' together); past it the engine's share grows fast
// (twice as much at 4,000 characters), while the editor's key costs the
// same at every length.
export const LONG_URL = 2000;

export interface UrlFieldProps {
  value: string;
  onChange: (url: string) => void;
  defined: Set<string>;
  readOnly: boolean;
  // Takes the focus when this turns true, then calls onFocused.
  takeFocus?: boolean;
  onFocused?: () => void;
}

const PLACEHOLDER = '{{baseUrl}}/path';

export const UrlField = memo(function UrlField({ value, onChange, defined, readOnly, takeFocus = false, onFocused }: UrlFieldProps) {
  const field = useRef<HTMLElement>(null);
  const handOff = useRef<LineSelection | null>(null);
  useEffect(() => {
    if (!takeFocus) return;
    field.current?.focus();
    onFocused?.();
  }, [takeFocus, onFocused]);
  const marks = useMemo(() => urlMarks(defined), [defined]);
  const input = (
    <UrlInput ref={field} value={value} onChange={onChange} defined={defined} readOnly={readOnly} handOff={handOff} placeholder={PLACEHOLDER} />
  );
  if (value.length <= LONG_URL) return input;
  return (
    <LineEditor
      ref={field}
      className="url-field url-field-editor"
      label="URL"
      placeholder={PLACEHOLDER}
      value={value}
      onChange={onChange}
      readOnly={readOnly}
      marks={marks}
      handOff={handOff}
      fallback={input}
    />
  );
});
