// Raw bodies checked and formatted in the interface alone: JSON, XML, HTML
// and JavaScript, with "{{name}}" references accepted.
export { checkBody, lintSource, beautifyBody, prettyResponseJson, looksLikeJson } from './checks';
export type { LintProblem, LintSource, LintedLanguage } from './checks';
export {
  printJson,
  highlightJson,
  highlightRanges,
  indexPrettyJson,
  prettyContentBound,
  prettyJsonContent,
  prettyJsonLine,
  prettyLineBound,
  RANGE_KINDS,
  TOO_MANY_LINES,
} from './json';
export type { HighlightKind, HighlightRanges, HighlightToken, PrettyJson, PrintResult } from './json';
export { positionText } from './problem';
export type { Problem } from './problem';
