// JavaScript bodies are checked with the code editor's own grammar (plain
// JavaScript), with every "{{name}}" reference blanked into underscores of
// the same length, so offsets stay those of the text.

import { javascriptLanguage } from '@codemirror/lang-javascript';
import type { Problem } from './problem';

const REFERENCE = /\{\{[\s\S]*?\}\}/g;

export function blankReferences(text: string): string {
  return text.replace(REFERENCE, (reference) => '_'.repeat(reference.length));
}

export function checkJavascript(text: string): Problem | null {
  const tree = javascriptLanguage.parser.parse(blankReferences(text));
  let offset = -1;
  tree.iterate({
    enter(node) {
      if (offset >= 0) return false;
      if (node.type.isError) {
        offset = node.from;
        return false;
      }
      return undefined;
    },
  });
  return offset < 0 ? null : { offset, message: 'Syntax error' };
}
