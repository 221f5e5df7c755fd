// What the response viewer derives from a run: the status class, sizes,
// the body as text, the kind of body (image, PDF, HTML, JSON), the body as
// it was sent, and the document of the HTML preview.

import type { HeaderPair, HttpResponse, PreparedBody } from '../../model';
import { looksLikeJson, prettyResponseJson } from '../bodies';

export function statusClass(status: number): string {
  return `${Math.min(5, Math.max(1, Math.floor(status / 100)))}xx`;
}

export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1048576) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

export function contentTypeOf(headers: HeaderPair[]): string {
  return headers.find(([name]) => name.toLowerCase() === 'content-type')?.[1] ?? '';
}

type FromBase64 = (text: string) => Uint8Array;

// Base64 to bytes; text that is not base64 gives no bytes.
export function decodeBase64(text: string): Uint8Array {
  const native = (Uint8Array as unknown as { fromBase64?: FromBase64 }).fromBase64;
  try {
    if (native) return native(text);
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  } catch {
    return new Uint8Array(0);
  }
}

const CHARSET = /charset\s*=\s*"?([^";\s]*)/i;

export function charsetOf(contentType: string): string | null {
  return CHARSET.exec(contentType)?.[1] ?? null;
}

// Bytes to text in the named charset, else UTF-8; what does not decode
// becomes replacement characters.
export function decodeText(bytes: Uint8Array, charset: string | null): string {
  let decoder: TextDecoder;
  try {
    decoder = new TextDecoder(charset ?? 'utf-8');
  } catch {
    decoder = new TextDecoder('utf-8');
  }
  return decoder.decode(bytes);
}

export function bodyText(response: HttpResponse): string {
  return decodeText(decodeBase64(response.body), charsetOf(contentTypeOf(response.headers)));
}

export function isPdf(contentType: string, text: string): boolean {
  return contentType.toLowerCase().includes('application/pdf') || text.startsWith('%PDF-');
}

const startsWith = (bytes: Uint8Array, prefix: number[], at = 0) => prefix.every((b, i) => bytes[at + i] === b);
const ascii = (text: string) => Array.from(text, (c) => c.charCodeAt(0));

// The media type when it names an image, else the type its first bytes
// show; null for none.
export function imageTypeOf(contentType: string, base64Body: string): string | null {
  const media = contentType.split(';')[0]!.trim().toLowerCase();
  if (media.startsWith('image/')) return media;
  const b = decodeBase64(base64Body.slice(0, 16));
  if (startsWith(b, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])) return 'image/png';
  if (startsWith(b, [0xff, 0xd8, 0xff])) return 'image/jpeg';
  if (startsWith(b, ascii('GIF87a')) || startsWith(b, ascii('GIF89a'))) return 'image/gif';
  if (startsWith(b, ascii('RIFF')) && startsWith(b, ascii('WEBP'), 8)) return 'image/webp';
  if (startsWith(b, ascii('ftyp'), 4) && (startsWith(b, ascii('avif'), 8) || startsWith(b, ascii('avis'), 8))) return 'image/avif';
  if (startsWith(b, ascii('BM')) && startsWith(b, [0, 0, 0, 0], 6)) return 'image/bmp';
  if (b.length >= 6 && startsWith(b, [0, 0, 1, 0]) && (b[4] !== 0 || b[5] !== 0)) return 'image/x-icon';
  return null;
}

export type BodyView = 'plain' | 'html' | 'json' | 'pdf' | 'image';

// A page longer than this opens in Plain and is drawn only when the user
// picks HTML: the preview's own process lays out whatever it is handed, and
// a deeply nested megabyte takes it half a gigabyte while it is shown.
export const AUTO_HTML_MAX_CHARS = 1024 * 1024;

export function automaticView(contentType: string, text: string, imageType: string | null): BodyView {
  const type = contentType.toLowerCase();
  if (isPdf(contentType, text)) return 'pdf';
  if (imageType !== null) return 'image';
  if (type.includes('html')) return text.length > AUTO_HTML_MAX_CHARS ? 'plain' : 'html';
  if (type.includes('json') || looksLikeJson(text)) return 'json';
  return 'plain';
}

// A sent body longer than this is shown as it was sent, unformatted: the
// section shows only its start (CutNote), and printing the whole of one of
// 20 MB held the window for a second, about 50 ms a megabyte.
export const SENT_FORMAT_MAX_CHARS = 1 << 20;

export function sentBodyText(body: PreparedBody, indent: number): string {
  switch (body.mode) {
    case 'none':
      return '';
    case 'bytes': {
      const text = decodeText(decodeBase64(body.value.content), null);
      return text.length > SENT_FORMAT_MAX_CHARS ? text : prettyResponseJson(text, body.value.contentType ?? '', indent);
    }
    case 'form':
      return body.value.map(([key, value]) => `${key}=${value}`).join('\n');
    case 'multipart':
      // A text field is the pair [key, value]; a file field names its file.
      return body.value.map((field) => (Array.isArray(field) ? `${field[0]}=${field[1]}` : `${field.key}=@${field.src}`)).join('\n');
  }
}

const BASE_TAG = /<base[\s>]/i;
const DOCTYPE = /^\s*<!doctype[^>]*>/i;

// The body with a base element, so that relative links and images resolve
// against the address the request went to.
export function previewDocument(text: string, sentUrl: string): string {
  if (BASE_TAG.test(text)) return text;
  const href = sentUrl.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');
  const base = `<base href="${href}">`;
  const doctype = DOCTYPE.exec(text);
  if (!doctype) return base + text;
  const end = doctype[0].length;
  return text.slice(0, end) + base + text.slice(end);
}
