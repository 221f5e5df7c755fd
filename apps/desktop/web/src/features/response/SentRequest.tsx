// The request as it was sent: its method and address, its headers a line
// each, and its body; each part longer than LONG_TEXT_SHOWN characters (a
// body of megabytes, an address a script made, an imported request's
// thousands of headers) shows its first lines and says so (CutNote).

import { useMemo } from 'react';
import type { PreparedRequest } from '../../model';
import { startOf } from '../../toolkit';
import { CutNote, LONG_TEXT_SHOWN } from './CutNote';

export function SentRequest({ prepared, bodyText }: { prepared: PreparedRequest; bodyText: string }) {
  const headers = useMemo(() => prepared.headers.map(([name, value]) => `${name}: ${value}`).join('\n'), [prepared.headers]);
  const { url } = prepared;
  return (
    <div className="response-request" aria-label="Sent request">
      {url.length > LONG_TEXT_SHOWN && <CutNote part="address" text={url} />}
      <p>
        {prepared.method} {startOf(url, LONG_TEXT_SHOWN)}
      </p>
      {headers.length > LONG_TEXT_SHOWN && <CutNote part="headers" text={headers} />}
      {prepared.headers.length > 0 && <pre>{startOf(headers, LONG_TEXT_SHOWN)}</pre>}
      {bodyText.length > LONG_TEXT_SHOWN && <CutNote part="body" text={bodyText} />}
      {bodyText !== '' && <pre>{startOf(bodyText, LONG_TEXT_SHOWN)}</pre>}
    </div>
  );
}
