// XML and HTML bodies: one tokenizer for both, the XML tree and printer, and
// the HTML check. HTML mode is lenient where browsers are (stray "<", bare
// attributes, end tags that may be left out) and accepts "{{name}}"
// references as attribute names and unquoted values.

import { scanReference } from './json';
import type { Problem } from './problem';

export type MarkupMode = 'xml' | 'html';

export type TokenKind = 'start' | 'end' | 'text' | 'comment' | 'cdata' | 'pi' | 'doctype';

export interface MarkupToken {
  kind: TokenKind;
  from: number;
  // Exclusive.
  to: number;
  // start and end tags: the name as written.
  name?: string;
  // start tags: ended with "/>".
  selfClosing?: boolean;
}

export interface TokenizeResult {
  tokens: MarkupToken[];
  problem: Problem | null;
}

const XML_NAME = /[\p{L}_:][\p{L}\p{N}_.:-]*/uy;
const HTML_NAME = /[^\s"'<>/=]+/y;
const ENTITY = /&(?:[\p{L}_:][\p{L}\p{N}_.:-]*|#[0-9]+|#x[0-9a-fA-F]+);/uy;
const HTML_BARE_VALUE = /[^\s"'<>=`]*/y;
const WHITE = /\s/;
const RAW_TEXT = new Set(['script', 'style', 'textarea', 'title']);

const isAsciiLetter = (c: string | undefined) => c !== undefined && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));

function matchAt(pattern: RegExp, text: string, p: number): number {
  pattern.lastIndex = p;
  return pattern.test(text) ? pattern.lastIndex : -1;
}

function skipWhite(text: string, p: number): number {
  while (p < text.length && WHITE.test(text[p]!)) ++p;
  return p;
}

// The start of the next "</" followed by `name` in any letter case, or -1.
function findCloser(text: string, from: number, name: string): number {
  const lower = name.toLowerCase();
  for (let i = text.indexOf('</', from); i >= 0; i = text.indexOf('</', i + 1)) {
    if (text.slice(i + 2, i + 2 + name.length).toLowerCase() === lower) return i;
  }
  return -1;
}

// The ">" that ends a declaration opened at p, outside quotes and brackets.
function declarationEnd(text: string, p: number): number {
  let quote: string | null = null;
  let depth = 0;
  for (let i = p + 2; i < text.length; ++i) {
    const c = text[i]!;
    if (quote !== null) {
      if (c === quote) quote = null;
    } else if (c === '"' || c === "'") quote = c;
    else if (c === '[') ++depth;
    else if (c === ']') depth = Math.max(0, depth - 1);
    else if (c === '>' && depth === 0) return i;
  }
  return -1;
}

export function tokenize(text: string, mode: MarkupMode): TokenizeResult {
  const tokens: MarkupToken[] = [];
  const xml = mode === 'xml';
  const n = text.length;
  let p = 0;
  const stop = (offset: number, message: string): TokenizeResult => ({ tokens, problem: { offset, message } });

  const textRun = (from: number, searchFrom: number): Problem | null => {
    let to = text.indexOf('<', searchFrom);
    if (to < 0) to = n;
    if (xml) {
      for (let amp = text.indexOf('&', from); amp >= 0 && amp < to; amp = text.indexOf('&', amp + 1)) {
        if (matchAt(ENTITY, text, amp) < 0) return { offset: amp, message: 'Invalid entity' };
      }
    }
    tokens.push({ kind: 'text', from, to });
    p = to;
    return null;
  };

  while (p < n) {
    if (text[p] !== '<') {
      const problem = textRun(p, p);
      if (problem) return { tokens, problem };
      continue;
    }
    const start = p;
    if (text.startsWith('<!--', p)) {
      const end = text.indexOf('-->', p + 4);
      if (end < 0) return stop(start, 'Unclosed comment');
      tokens.push({ kind: 'comment', from: start, to: end + 3 });
      p = end + 3;
      continue;
    }
    if (xml && text.startsWith('<![CDATA[', p)) {
      const end = text.indexOf(']]>', p + 9);
      if (end < 0) return stop(start, 'Unclosed CDATA section');
      tokens.push({ kind: 'cdata', from: start, to: end + 3 });
      p = end + 3;
      continue;
    }
    if (text.startsWith('<?', p)) {
      const closer = xml ? '?>' : '>';
      const end = text.indexOf(closer, p + 2);
      if (end < 0) return stop(start, 'Unclosed processing instruction');
      tokens.push({ kind: 'pi', from: start, to: end + closer.length });
      p = end + closer.length;
      continue;
    }
    if (text.startsWith('<!', p)) {
      const end = declarationEnd(text, p);
      if (end < 0) return stop(start, "Expected '>'");
      tokens.push({ kind: 'doctype', from: start, to: end + 1 });
      p = end + 1;
      continue;
    }

    const closing = text[p + 1] === '/';
    const nameAt = p + (closing ? 2 : 1);
    if (!xml && !isAsciiLetter(text[nameAt])) {
      // Not a tag in HTML: the "<" is text.
      const problem = textRun(start, start + 1);
      if (problem) return { tokens, problem };
      continue;
    }
    const nameEnd = matchAt(xml ? XML_NAME : HTML_NAME, text, nameAt);
    if (nameEnd < 0) return stop(start, 'Expected a tag name');
    const name = text.slice(nameAt, nameEnd);

    if (closing) {
      p = skipWhite(text, nameEnd);
      if (text[p] === '>') {
        tokens.push({ kind: 'end', from: start, to: p + 1, name });
        ++p;
        continue;
      }
      const gt = xml ? -1 : text.indexOf('>', p);
      if (gt < 0) return stop(p, "Expected '>'");
      tokens.push({ kind: 'end', from: start, to: gt + 1, name });
      p = gt + 1;
      continue;
    }

    // Attributes.
    p = nameEnd;
    let selfClosing = false;
    for (;;) {
      const before = p;
      p = skipWhite(text, p);
      if (p >= n) return stop(p, "Expected '>'");
      if (text.startsWith('/>', p)) {
        selfClosing = true;
        p += 2;
        break;
      }
      if (text[p] === '>') {
        ++p;
        break;
      }
      if (xml) {
        if (p === before) return stop(p, "Expected '>'");
        const end = matchAt(XML_NAME, text, p);
        if (end < 0) return stop(p, "Expected '>'");
        p = end;
      } else {
        if (text[p] === '/') {
          ++p;
          continue;
        }
        let end = scanReference(text, p);
        if (end < 0) end = matchAt(HTML_NAME, text, p);
        if (end < 0) return stop(p, "Expected '>'");
        p = end;
      }
      p = skipWhite(text, p);
      if (text[p] !== '=') {
        if (xml) return stop(p, "Expected '=' after attribute name");
        continue;
      }
      p = skipWhite(text, p + 1);
      const quote = text[p];
      if (quote === '"' || quote === "'") {
        const end = text.indexOf(quote, p + 1);
        if (end < 0) return stop(p, 'Unclosed attribute value');
        p = end + 1;
      } else if (xml) {
        return stop(p, 'Expected a quoted attribute value');
      } else {
        let end = scanReference(text, p);
        if (end < 0) end = matchAt(HTML_BARE_VALUE, text, p);
        p = end;
      }
    }
    tokens.push({ kind: 'start', from: start, to: p, name, selfClosing });
    if (!xml && !selfClosing && RAW_TEXT.has(name.toLowerCase())) {
      let end = findCloser(text, p, name);
      if (end < 0) end = n;
      if (end > p) tokens.push({ kind: 'text', from: p, to: end });
      p = end;
    }
  }
  return { tokens, problem: null };
}

export interface XmlElement {
  start: MarkupToken;
  end: MarkupToken | null;
  children: XmlNode[];
}
export type XmlNode = XmlElement | MarkupToken;

const isElement = (node: XmlNode): node is XmlElement => 'start' in node;
const blankIn = (text: string, token: MarkupToken) => !/\S/.test(text.slice(token.from, token.to));

export type XmlTreeResult = { ok: true; nodes: XmlNode[] } | { ok: false; problem: Problem };

export function xmlTree(text: string): XmlTreeResult {
  const { tokens, problem: tokenProblem } = tokenize(text, 'xml');
  const top: XmlNode[] = [];
  const stack: XmlElement[] = [];
  let rootSeen = false;
  const fail = (offset: number, message: string): XmlTreeResult => ({ ok: false, problem: { offset, message } });

  for (const token of tokens) {
    const parent = stack[stack.length - 1];
    if (token.kind === 'start') {
      if (!parent) {
        if (rootSeen) return fail(token.from, 'Only one root element is allowed');
        rootSeen = true;
      }
      const element: XmlElement = { start: token, end: null, children: [] };
      (parent ? parent.children : top).push(element);
      if (!token.selfClosing) stack.push(element);
    } else if (token.kind === 'end') {
      if (!parent) return fail(token.from, `Unexpected </${token.name}>`);
      if (parent.start.name !== token.name) return fail(token.from, `Expected </${parent.start.name}> but found </${token.name}>`);
      parent.end = token;
      stack.pop();
    } else if (parent) {
      parent.children.push(token);
    } else if (token.kind === 'cdata') {
      return fail(token.from, 'Unexpected text outside the root element');
    } else if (token.kind === 'text') {
      const firstInk = text.slice(token.from, token.to).search(/\S/);
      if (firstInk >= 0) return fail(token.from + firstInk, 'Unexpected text outside the root element');
    } else {
      top.push(token);
    }
  }
  if (tokenProblem) return { ok: false, problem: tokenProblem };
  const open = stack[stack.length - 1];
  if (open) return fail(open.start.from, `Unclosed <${open.start.name}>`);
  if (!rootSeen) return fail(text.length, 'Expected a root element');
  return { ok: true, nodes: top };
}

export type XmlPrintResult = { ok: true; text: string } | { ok: false; problem: Problem };

// Tags, comments, declarations and texts are copied as written; only the
// blank text between elements changes, into one element a line.
export function printXml(text: string, width: number): XmlPrintResult {
  const tree = xmlTree(text);
  if (!tree.ok) return tree;
  const unit = ' '.repeat(width);
  const source = (token: MarkupToken) => text.slice(token.from, token.to);
  const lines: string[] = [];
  // Depth-first with an explicit stack: deep documents print too.
  type Job = { node: XmlNode; depth: number } | { closing: string };
  const jobs: Job[] = tree.nodes.map((node) => ({ node, depth: 0 })).reverse();
  while (jobs.length > 0) {
    const job = jobs.pop()!;
    if ('closing' in job) {
      lines.push(job.closing);
      continue;
    }
    const { node, depth } = job;
    const pad = unit.repeat(depth);
    if (!isElement(node)) {
      lines.push(pad + source(node));
      continue;
    }
    if (node.start.selfClosing || !node.end) {
      lines.push(pad + source(node.start));
      continue;
    }
    const kept = node.children.filter((child) => isElement(child) || child.kind !== 'text' || !blankIn(text, child));
    if (kept.length === 0) {
      lines.push(pad + source(node.start) + source(node.end));
    } else if (kept.some((child) => !isElement(child) && (child.kind === 'text' || child.kind === 'cdata'))) {
      lines.push(pad + text.slice(node.start.from, node.end.to));
    } else {
      lines.push(pad + source(node.start));
      jobs.push({ closing: pad + source(node.end) });
      for (let i = kept.length - 1; i >= 0; --i) jobs.push({ node: kept[i]!, depth: depth + 1 });
    }
  }
  return { ok: true, text: lines.join('\n') };
}

const VOID = new Set(['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'source', 'track', 'wbr']);
const OPTIONAL_END = new Set([
  'html',
  'head',
  'body',
  'p',
  'li',
  'dt',
  'dd',
  'option',
  'optgroup',
  'tr',
  'td',
  'th',
  'thead',
  'tbody',
  'tfoot',
  'colgroup',
  'caption',
  'rt',
  'rp',
]);

export function checkHtml(text: string): Problem | null {
  const { tokens, problem } = tokenize(text, 'html');
  const stack: MarkupToken[] = [];
  const lower = (token: MarkupToken) => token.name!.toLowerCase();
  for (const token of tokens) {
    if (token.kind === 'start') {
      if (!token.selfClosing && !VOID.has(lower(token))) stack.push(token);
    } else if (token.kind === 'end') {
      const name = lower(token);
      let found = stack.length - 1;
      while (found >= 0 && lower(stack[found]!) !== name) --found;
      if (found < 0) return { offset: token.from, message: `Unexpected </${token.name}>` };
      for (let i = found + 1; i < stack.length; ++i) {
        if (!OPTIONAL_END.has(lower(stack[i]!))) {
          return { offset: token.from, message: `Expected </${stack[stack.length - 1]!.name}> but found </${token.name}>` };
        }
      }
      stack.length = found;
    }
  }
  if (problem) return problem;
  for (let i = stack.length - 1; i >= 0; --i) {
    const open = stack[i]!;
    if (!OPTIONAL_END.has(lower(open))) return { offset: open.from, message: `Unclosed <${open.name}>` };
  }
  return null;
}
