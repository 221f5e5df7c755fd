// The request as it was sent: its method and address, its headers a line
// each, and its body. The web view lays a text out whole whenever it is
// shown, and a sent body of 5 MB on one line held the window for 3 s (20 MB
// for almost a minute), so each part longer than SENT_SHOWN characters (a
// body of megabytes, an address a script made, an imported request's
// thousands of headers) shows its first lines and says so, and its button
// copies all of it.

import { useMemo, useState } from 'react';
import type { PreparedRequest } from '../../model';
import { startOf } from '../../toolkit';

// About what the web view lays out within a frame in this block.
export const SENT_SHOWN = 16_384;

type Part = 'address' | 'headers' | 'body';

export const SENT_CUT: Record<Part, { note: string; copy: string }> = {
  address: { note: 'Only the start of this long address is shown; Copy address copies all of it.', copy: 'Copy address' },
  headers: { note: 'Only the first of these headers are shown; Copy headers copies all of them.', copy: 'Copy headers' },
  body: { note: 'Only the start of this long body is shown; Copy body copies all of it.', copy: 'Copy body' },
};

// Over a part shown cut, where it is seen before the part's length: what
// was left out, and the button that copies the whole part.
function CutNote({ part, text }: { part: Part; text: string }) {
  const [copied, setCopied] = useState<string | null>(null);
  const copy = () => {
    navigator.clipboard.writeText(text).then(
      () => setCopied('Copied'),
      (failure: unknown) => setCopied(failure instanceof Error ? failure.message : String(failure)),
    );
  };
  return (
    <p className="hint sent-cut">
      {SENT_CUT[part].note}{' '}
      <button type="button" onClick={copy}>
        {SENT_CUT[part].copy}
      </button>
      {copied !== null && <span role="status"> {copied}</span>}
    </p>
  );
}

export function SentRequest({ prepared, bodyText }: { prepared: PreparedRequest; bodyText: string }) {
  const headers = useMemo(() => prepared.headers.map(([name, value]) => `${name}: ${value}`).join('\n'), [prepared.headers]);
  const { url } = prepared;
  return (
    <div className="response-request" aria-label="Sent request">
      {url.length > SENT_SHOWN && <CutNote part="address" text={url} />}
      <p>
        {prepared.method} {startOf(url, SENT_SHOWN)}
      </p>
      {headers.length > SENT_SHOWN && <CutNote part="headers" text={headers} />}
      {prepared.headers.length > 0 && <pre>{startOf(headers, SENT_SHOWN)}</pre>}
      {bodyText.length > SENT_SHOWN && <CutNote part="body" text={bodyText} />}
      {bodyText !== '' && <pre>{startOf(bodyText, SENT_SHOWN)}</pre>}
    </div>
  );
}
