// A long text of a run or a document (a sent body, an example's body, an
// address a script made) shown by its first lines: the web view lays a
// text out whole whenever it is shown, and a body of 5 MB on one line held
// the window for 3 s (20 MB for almost a minute; an example's body of 5 MB
// opened in 21 s). Over what is shown, where it is seen before the text's
// length, a note says what was left out, and its button copies all of it.

import { useState } from 'react';

// About what the web view lays out within a frame in these blocks.
export const LONG_TEXT_SHOWN = 16_384;

export type CutPart = 'address' | 'headers' | 'body';

export const CUT_NOTES: Record<CutPart, { note: string; copy: string }> = {
  address: { note: 'Only the start of this long address is shown; Copy address copies all of it.', copy: 'Copy address' },
  headers: { note: 'Only the first of these headers are shown; Copy headers copies all of them.', copy: 'Copy headers' },
  body: { note: 'Only the start of this long body is shown; Copy body copies all of it.', copy: 'Copy body' },
};

// A block of its own, also inside preformatted text.
export function CutNote({ part, text }: { part: CutPart; text: string }) {
  const [copied, setCopied] = useState<string | null>(null);
  const copy = () => {
    navigator.clipboard.writeText(text).then(
      () => setCopied('Copied'),
      (failure: unknown) => setCopied(failure instanceof Error ? failure.message : String(failure)),
    );
  };
  return (
    <span className="hint cut-note">
      {CUT_NOTES[part].note}{' '}
      <button type="button" onClick={copy}>
        {CUT_NOTES[part].copy}
      </button>
      {copied !== null && <span role="status"> {copied}</span>}
    </span>
  );
}
