// The sub-tab a request opens on until the user picks one: the first part
// of it that holds something.

import type { RequestItem } from '../../model';
import { readParams } from './params';

export type SectionId = 'params' | 'headers' | 'body' | 'auth' | 'pre' | 'tests' | 'docs' | 'settings';

const filled = (text: string) => text.trim() !== '';

export function defaultSection(request: RequestItem): SectionId {
  if (readParams(request.url).some((row) => filled(row.key))) return 'params';
  const { body } = request;
  if ((body.mode === 'raw' && filled(body.content)) || ((body.mode === 'urlEncoded' || body.mode === 'formData') && body.fields.some((f) => filled(f.key))))
    return 'body';
  if (request.headers.some((h) => filled(h.key))) return 'headers';
  if (request.auth.type === 'bearer' || request.auth.type === 'basic' || request.auth.type === 'apiKey') return 'auth';
  if (filled(request.scripts.preRequest)) return 'pre';
  if (filled(request.scripts.test)) return 'tests';
  return 'params';
}
