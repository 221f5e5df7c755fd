// What the response viewer derives from a run's bodies alone: the facts of
// the body (content type, text, image type, PDF), the JSON view's lines at
// an indentation, the Plain view's lines, the sent body's text, and the
// drawn views whose drawing process stopped. Each is made the first time it
// is needed and kept in the place the caller gives (a request tab's
// record, beside its run), so that showing the tab again does not decode,
// index and measure a large body anew; it goes with the run.

import type { RequestRun } from '../../model';
import type { RunDerived } from '../../state';
import { indexPrettyJson, TOO_MANY_LINES } from '../bodies';
import { prettyLines, textLines } from './codeLines';
import type { CodeLines } from './codeLines';
import { bodyText, contentTypeOf, imageTypeOf, isPdf, sentBodyText } from './derive';
import type { DrawingStop } from '../../toolkit';

export interface BodyFacts {
  contentType: string;
  text: string;
  imageType: string | null;
  pdf: boolean;
}

declare module '../../state/tabs' {
  interface RunDerived {
    facts?: BodyFacts;
    // The lines at one indentation, the last one shown; null for a body
    // past the budget.
    json?: { indent: number; lines: CodeLines | null };
    plain?: CodeLines;
    // The sent body as the Request section shows it, at one indentation.
    sent?: { indent: number; text: string };
    // Whether the drawing process of each drawn view stopped (past its
    // memory bound, say): the view then says so again rather than draw the
    // body anew.
    drawings?: Partial<Record<DrawnView, DrawingStop>>;
  }
}

export type DrawnView = 'html' | 'image';

// The JSON view's budget: past this many printed lines a body is shown as
// in the Plain view. The line index takes 8 bytes a line, and the table of
// rows 8 more when a line goes on in further rows: at most 64 MB for a body
// within the budget, whatever its shape or depth.
export const JSON_VIEW_MAX_LINES = 4_000_000;

function factsOf(run: RequestRun | null): BodyFacts {
  const response = run?.response;
  if (!response) return { contentType: '', text: '', imageType: null, pdf: false };
  const contentType = contentTypeOf(response.headers);
  const text = bodyText(response);
  return { contentType, text, imageType: imageTypeOf(contentType, response.body), pdf: isPdf(contentType, text) };
}

// `kept` belongs to `run`: made with it, or for it alone.
export function bodyFacts(kept: RunDerived, run: RequestRun | null): BodyFacts {
  return (kept.facts ??= factsOf(run));
}

// The JSON view prints only the lines it shows, from an index of the
// printed text; invalid JSON shows as it came (highlighted), and a body
// past the budget gives null.
export function jsonLines(kept: RunDerived, text: string, indent: number): CodeLines | null {
  if (kept.json?.indent !== indent) {
    const pretty = indexPrettyJson(text, indent, JSON_VIEW_MAX_LINES);
    kept.json = { indent, lines: pretty === TOO_MANY_LINES ? null : pretty ? prettyLines(pretty) : textLines(text, true) };
  }
  return kept.json.lines;
}

export function plainLines(kept: RunDerived, text: string): CodeLines {
  return (kept.plain ??= textLines(text, false));
}

export function sentText(kept: RunDerived, run: RequestRun, indent: number): string {
  if (kept.sent?.indent !== indent) kept.sent = { indent, text: sentBodyText(run.prepared.body, indent) };
  return kept.sent.text;
}

export function drawingStop(kept: RunDerived, view: DrawnView): DrawingStop {
  return ((kept.drawings ??= {})[view] ??= { stopped: false });
}
