// The URL input over an overlay that shows the same text with each
// "{{name}}" marked known or missing. The input's own text is drawn
// transparent; the overlay scrolls with it. Drawn again only when its own
// props change: a key typed in another field of the request leaves it be.

import { memo, useEffect, useLayoutEffect, useMemo, useRef } from 'react';
import { TextInput } from '../../toolkit';
import { splitUrl } from './variableMarks';

export interface UrlFieldProps {
  value: string;
  onChange: (url: string) => void;
  defined: Set<string>;
  readOnly: boolean;
  // Takes the focus when this turns true, then calls onFocused.
  takeFocus?: boolean;
  onFocused?: () => void;
}

export const UrlField = memo(function UrlField({ value, onChange, defined, readOnly, takeFocus = false, onFocused }: UrlFieldProps) {
  const input = useRef<HTMLInputElement>(null);
  const overlay = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!takeFocus) return;
    input.current?.focus();
    onFocused?.();
  }, [takeFocus, onFocused]);
  const pieces = useMemo(() => splitUrl(value), [value]);
  const follow = () => {
    if (input.current && overlay.current) overlay.current.scrollLeft = input.current.scrollLeft;
  };
  useLayoutEffect(follow, [value]);
  return (
    <div className="url-field">
      <div ref={overlay} className="url-field-overlay" aria-hidden="true">
        {pieces.map((piece, i) =>
          piece.kind === 'text' ? (
            <span key={i}>{piece.text}</span>
          ) : (
            <mark key={i} data-state={defined.has(piece.name) ? 'ok' : 'missing'}>
              {piece.text}
            </mark>
          ),
        )}
      </div>
      <TextInput
        ref={input}
        className="url-field-input"
        aria-label="URL"
        placeholder="{{baseUrl}}/path"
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
});
