// Switching a request body between its modes.

import type { Body, KeyValue } from '../../model';

export type BodyMode = Body['mode'];

const fieldsOf = (body: Body): KeyValue[] => (body.mode === 'urlEncoded' || body.mode === 'formData' ? body.fields : []);

// Raw starts empty in JSON; URL-encoded keeps the form fields as text rows;
// form data keeps them as they are. Nothing crosses from other modes.
export function switchBodyMode(body: Body, mode: BodyMode): Body {
  if (mode === body.mode) return body;
  switch (mode) {
    case 'none':
      return { mode };
    case 'raw':
      return { mode, content: '', language: 'json' };
    case 'urlEncoded':
      return { mode, fields: fieldsOf(body).map(({ type: _type, src: _src, ...row }) => row) };
    case 'formData':
      return { mode, fields: fieldsOf(body) };
  }
}
