// What the request editor and the response viewer ask of a body: its first
// problem, its lint diagnostics, its formatting, and pretty response JSON.

import type { BodyLanguage } from '../../model';
import { formatWithBeautifier } from './beautify';
import { checkJavascript } from './javascript';
import { checkJson, printJson } from './json';
import { checkHtml, printXml } from './markup';
import type { Problem } from './problem';

export function checkBody(language: BodyLanguage, text: string): Problem | null {
  switch (language) {
    case 'json':
      return checkJson(text, true);
    case 'xml': {
      const printed = printXml(text, 2);
      return printed.ok ? null : printed.problem;
    }
    case 'html':
      return checkHtml(text);
    case 'javascript':
      return checkJavascript(text);
    default:
      return null;
  }
}

export interface LintProblem {
  from: number;
  to: number;
  message: string;
}

export type LintSource = (text: string) => LintProblem[];

export type LintedLanguage = Exclude<BodyLanguage, 'text'>;

export function lintSource(language: LintedLanguage): LintSource {
  return (text) => {
    if (text.trim() === '') return [];
    const problem = checkBody(language, text);
    if (!problem) return [];
    return [{ from: problem.offset, to: Math.min(problem.offset + 1, text.length), message: problem.message }];
  };
}

// The formatted body, or the body unchanged for plain text and whenever it
// has a problem.
export function beautifyBody(language: BodyLanguage, text: string, indent: number): string {
  switch (language) {
    case 'json': {
      const printed = printJson(text, true, indent);
      return printed.ok ? printed.text : text;
    }
    case 'xml': {
      const printed = printXml(text, indent);
      return printed.ok ? printed.text : text;
    }
    case 'html':
    case 'javascript':
      return checkBody(language, text) ? text : formatWithBeautifier(language, text, indent);
    default:
      return text;
  }
}

export const looksLikeJson = (text: string): boolean => /^\s*[[{]/.test(text);

// Responses hold no references: JSON that is invalid stays as it came.
export function prettyResponseJson(text: string, contentType: string, indent: number): string {
  if (!contentType.includes('json') && !looksLikeJson(text)) return text;
  const printed = printJson(text, false, indent);
  return printed.ok ? printed.text : text;
}
