// The languages of the code editors: the JavaScript of scripts with its
// keyword and snippet completions, and JSON; each parsed ahead of typing
// (./parseAhead).
//
// Both parsers are given smaller tree buffers than their default of 1,024
// entries. After a change, the parser reuses the tree around it only in
// whole buffers: it parses again the rest of the buffer that held the
// change, some 500 steps a key with the default, in a long body or script
// alike, and under 100 with 512 entries, for the same tree and the same
// time to parse a whole document.
//
// The language package's own support also completes every name the script
// defines, which walks all of a long script's declarations again at each
// key; scripts go without that.

import type { Extension } from '@codemirror/state';
import { LanguageSupport } from '@codemirror/language';
import { completeFromList, ifNotIn } from '@codemirror/autocomplete';
import type { Completion } from '@codemirror/autocomplete';
import { javascriptLanguage, snippets } from '@codemirror/lang-javascript';
import { jsonLanguage } from '@codemirror/lang-json';
import { parseAhead } from './parseAhead';

const BUFFER_LENGTH = 512;

// The language package's keyword completions and the places where none is
// offered (strings, comments, names being defined), as it has them.
const KEYWORDS: Completion[] =
  'break case const continue default delete export extends false finally in instanceof let new return static super switch this throw true typeof var yield'
    .split(' ')
    .map((label) => ({ label, type: 'keyword' }));

const NOT_HERE = [
  'TemplateString',
  'String',
  'RegExp',
  'LineComment',
  'BlockComment',
  'VariableDefinition',
  'TypeDefinition',
  'Label',
  'PropertyDefinition',
  'PropertyName',
  'PrivatePropertyDefinition',
  'PrivatePropertyName',
  '.',
  '?.',
];

const scripts = javascriptLanguage.configure({ bufferLength: BUFFER_LENGTH });
const bodies = jsonLanguage.configure({ bufferLength: BUFFER_LENGTH });

export function scriptLanguage(): Extension {
  return [new LanguageSupport(scripts, scripts.data.of({ autocomplete: ifNotIn(NOT_HERE, completeFromList([...snippets, ...KEYWORDS])) })), parseAhead()];
}

export function jsonLanguageOfBodies(): Extension {
  return [new LanguageSupport(bodies), parseAhead()];
}
