// The JavaScript of scripts: the language with its keyword and snippet
// completions. The language package's own support also completes every name
// the script defines, which walks all of a long script's declarations again
// at each key; scripts go without that.

import type { Extension } from '@codemirror/state';
import { completeFromList, ifNotIn } from '@codemirror/autocomplete';
import type { Completion } from '@codemirror/autocomplete';
import { javascriptLanguage, snippets } from '@codemirror/lang-javascript';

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

export function scriptLanguage(): Extension {
  return [javascriptLanguage, javascriptLanguage.data.of({ autocomplete: ifNotIn(NOT_HERE, completeFromList([...snippets, ...KEYWORDS])) })];
}
