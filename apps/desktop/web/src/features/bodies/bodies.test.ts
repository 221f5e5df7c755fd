import { describe, expect, it } from 'vitest';
import {
  beautifyBody,
  checkBody,
  highlightJson,
  indexPrettyJson,
  lintSource,
  positionText,
  prettyContentBound,
  prettyJsonContent,
  prettyJsonLine,
  prettyLineBound,
  prettyResponseJson,
  printJson,
  TOO_MANY_LINES,
} from '.';
import { protectReferences } from './beautify';
import { printXml, tokenize } from './markup';
import type { BodyLanguage } from '../../model';

// [text, expected problem as "offset: message", or null].
type ProblemCase = [string, string | null];
const problemOf = (language: BodyLanguage, text: string) => {
  const problem = checkBody(language, text);
  return problem ? `${problem.offset}: ${problem.message}` : null;
};
const expectProblems = (language: BodyLanguage, cases: ProblemCase[]) => {
  for (const [text, expected] of cases) expect([text, problemOf(language, text)]).toEqual([text, expected]);
};

describe('the JSON printer', () => {
  it('finds the first problem, with references accepted where a value stands', () => {
    expectProblems('json', [
      ['{"id":{{userId}},"tags":[{{tag}}]}', null],
      ['{{payload}}', null],
      ['{"a": "{{not a reference}}"}', null],
      ['{"a": {{multi\nline}}}', null],
      ['[1,2,]', "5: Expected a value"],
      ['{"a": 1,}', '8: Expected a property name in double quotes'],
      ['{"a": 1, {{x}}: 2}', '9: Expected a property name in double quotes'],
      ['{{{x}}: 1}', '6: Unexpected text after the JSON'],
      ['{"a": {{x}', '7: Expected a property name in double quotes'],
      ['[1 2]', "3: Expected ',' or ']'"],
      ['{"a" 1}', "5: Expected ':'"],
      ['"a\tb"', '0: Unterminated or invalid string'],
      ['["a\\x"]', '1: Unterminated or invalid string'],
      ['{"a\\u12G4": 1}', '1: Unterminated or invalid string'],
      ['"open', '0: Unterminated or invalid string'],
      ['01', '1: Unexpected text after the JSON'],
      ['-', '0: Expected a value'],
      ['1.', '1: Unexpected text after the JSON'],
      ['[1e+5, -0.5E-2, true, false, null]', null],
      ['True', '0: Expected a value'],
      ['', '0: Expected a value'],
      ['  \n ', '4: Expected a value'],
      ['[', "1: Expected a value"],
      ['{', '1: Expected a property name in double quotes'],
      ['[1', "2: Expected ',' or ']'"],
      ['{} x', '3: Unexpected text after the JSON'],
    ]);
  });

  it('reports "[1,2,]" at line 1, column 6', () => {
    const problem = checkBody('json', '[1,2,]')!;
    expect(`Invalid JSON: ${positionText('[1,2,]', problem.offset)}: ${problem.message}`).toBe('Invalid JSON: line 1, column 6: Expected a value');
  });

  it('prints one item a line with references and literals as written', () => {
    expect(beautifyBody('json', '{"id":{{userId}},"tags":[{{tag}}]}', 2).split('\n')).toEqual([
      '{',
      '  "id": {{userId}},',
      '  "tags": [',
      '    {{tag}}',
      '  ]',
      '}',
    ]);
    expect(printJson('{"a":{},"b":[ ],"c":[{"d":1.50}],"e":"\\u00e9"}', false, 4)).toEqual({
      ok: true,
      text: '{\n    "a": {},\n    "b": [],\n    "c": [\n        {\n            "d": 1.50\n        }\n    ],\n    "e": "\\u00e9"\n}',
    });
    expect(printJson(' {} ', false, 2)).toEqual({ ok: true, text: '{}' });
    expect(printJson('[]', false, 2)).toEqual({ ok: true, text: '[]' });
  });

  it('takes references as text in a response', () => {
    const body = '{"id":{{userId}}}';
    expect(prettyResponseJson(body, 'application/json', 2)).toBe(body);
    expect(prettyResponseJson('{"a":1}', 'text/plain', 2)).toBe('{\n  "a": 1\n}');
    expect(prettyResponseJson('"a"', 'text/plain', 2)).toBe('"a"');
    expect(prettyResponseJson(' "a" ', 'application/json', 2)).toBe('"a"');
  });

  it('prints nesting far deeper than the script stack', () => {
    const depth = 50000;
    const deep = '['.repeat(depth) + ']'.repeat(depth);
    expect(printJson(deep, false, 0).ok).toBe(true);
    expect(checkBody('json', deep)).toBeNull();
    expect(checkBody('json', '['.repeat(depth))).toEqual({ offset: depth, message: 'Expected a value' });
    // Indented, it would outgrow any string: it stays as it is.
    expect(beautifyBody('json', deep, 2)).toBe(deep);
  });
});

describe('printing JSON line by line', () => {
  it('gives exactly the printer\'s lines, and nothing for invalid JSON', () => {
    const samples = [
      '{"a":{},"b":[ ],"c":[{"d":1.50,"e":[true,false,null]}],"f":"x\\"y","g":{"h":{"i":[[],[[]],{}]}}}',
      ' [ 1 , "two" , { "three" : 3 } ] ',
      '"only a string"',
      '-0.5e+3',
      '{}',
      '[[[[1]]]]',
      JSON.stringify({ emoji: '😀', nested: Array.from({ length: 5 }, (_, i) => ({ i, list: [i, [i]] })) }),
    ];
    for (const text of samples) {
      for (const width of [2, 4]) {
        const pretty = indexPrettyJson(text, width)!;
        const lines = Array.from({ length: pretty.count }, (_, i) => prettyJsonLine(pretty, i));
        expect([text, width, lines.join('\n')]).toEqual([text, width, (printJson(text, false, width) as { text: string }).text]);
        expect(lines.filter((line, i) => line.length > prettyLineBound(pretty, i))).toEqual([]);
      }
    }
    expect(['[1,]', '{"id":{{x}}}', '', '{} x'].map((t) => indexPrettyJson(t, 2))).toEqual([null, null, null, null]);
  });

  it('gives each line without its indent and the deepest depth, and stops past a number of lines', () => {
    const text = '{"a":[1,[[2]]],"b":{}}';
    const pretty = indexPrettyJson(text, 4)!;
    const contents = Array.from({ length: pretty.count }, (_, i) => prettyJsonContent(pretty, i));
    expect(contents).toEqual((printJson(text, false, 4) as { text: string }).text.split('\n').map((line) => line.trimStart()));
    expect(contents.filter((line, i) => line.length > prettyContentBound(pretty, i))).toEqual([]);
    expect(pretty.maxDepth).toBe(4);
    // Eleven printed lines: within eleven, not within ten, whatever follows.
    expect([11, 10].map((n) => indexPrettyJson(text, 2, n)).map((r) => (r === TOO_MANY_LINES ? r : r?.count))).toEqual([11, TOO_MANY_LINES]);
    expect(indexPrettyJson('[1,2,3,x', 2, 2)).toBe(TOO_MANY_LINES);
    expect(indexPrettyJson('[1,x', 2, 9)).toBeNull();
  });
});

describe('the JSON highlighter', () => {
  it('tells keys from strings and stops at what it cannot read', () => {
    const tokens = (text: string) => highlightJson(text).map((t) => `${t.kind}:${t.text}`);
    expect(tokens('{"a" : [1, true, "s"]}')).toEqual([
      'punct:{',
      'key:"a"',
      'plain: ',
      'punct::',
      'plain: ',
      'punct:[',
      'number:1',
      'punct:,',
      'plain: ',
      'literal:true',
      'punct:,',
      'plain: ',
      'string:"s"',
      'punct:]',
      'punct:}',
    ]);
    expect(tokens('[1, @oops, 2]')).toEqual(['punct:[', 'number:1', 'punct:,', 'plain: ', 'plain:@oops, 2]']);
    expect(tokens('  "key"\n:')).toEqual(['plain:  "key"\n:']);
    expect(tokens('{"k"\n:1}')).toEqual(['punct:{', 'key:"k"', 'plain:\n', 'punct::', 'number:1', 'punct:}']);
    expect(tokens('')).toEqual([]);
  });
});

describe('the XML printer', () => {
  it('finds the first problem', () => {
    expectProblems('xml', [
      ['<a/><b/>', '4: Only one root element is allowed'],
      ['<a b=1/>', '5: Expected a quoted attribute value'],
      ['<a b/>', "4: Expected '=' after attribute name"],
      ['<a b="1"c="2"/>', "8: Expected '>'"],
      ['<a b="1/>', '5: Unclosed attribute value'],
      ['<a>x & y</a>', '5: Invalid entity'],
      ['<a>&amp; &#38; &#x26; &lt;</a>', null],
      ['<a></b>', '3: Expected </a> but found </b>'],
      ['</a>', '0: Unexpected </a>'],
      ['<a><b></a>', '6: Expected </b> but found </a>'],
      ['<a><b>', '3: Unclosed <b>'],
      ['', '0: Expected a root element'],
      ['<!-- only -->', '13: Expected a root element'],
      ['text <a/>', '0: Unexpected text outside the root element'],
      ['<a/>\n  tail', '7: Unexpected text outside the root element'],
      ['<![CDATA[x]]><a/>', '0: Unexpected text outside the root element'],
      ['<a><!-- x</a>', '3: Unclosed comment'],
      ['<a><![CDATA[x</a>', '3: Unclosed CDATA section'],
      ['<?xml version="1.0"', '0: Unclosed processing instruction'],
      ['<!DOCTYPE a [<!ENTITY e ">">]><a/>', null],
      ['<!DOCTYPE a', "0: Expected '>'"],
      ['< a/>', '0: Expected a tag name'],
      ['<a></a x>', "7: Expected '>'"],
      ['<a', "2: Expected '>'"],
      ['<ns:a xml:lang="de"><ns:b-c/></ns:a>', null],
      ['<a>Ü</a>', null],
    ]);
  });

  it('puts child elements on lines of their own and keeps what is written', () => {
    const cases: [string, string][] = [
      ['<root><a>1</a><b/></root>', '<root>\n  <a>1</a>\n  <b/>\n</root>'],
      ['<p>Hello <b>you</b>!</p>', '<p>Hello <b>you</b>!</p>'],
      ['<?xml version="1.0"?>\n<!-- c --><r><e>   </e></r>', '<?xml version="1.0"?>\n<!-- c -->\n<r>\n  <e></e>\n</r>'],
      ['<r>\n\n<e\n  a="1"/>  <!--x-->\n</r>', '<r>\n  <e\n  a="1"/>\n  <!--x-->\n</r>'],
      ['<r><![CDATA[<x>]]></r>', '<r><![CDATA[<x>]]></r>'],
    ];
    for (const [text, printed] of cases) expect([text, printXml(text, 2)]).toEqual([text, { ok: true, text: printed }]);
    expect(beautifyBody('xml', '<r><a/></r>', 4)).toBe('<r>\n    <a/>\n</r>');
  });
});

describe('the HTML check', () => {
  it('accepts what browsers accept, references included', () => {
    expectProblems('html', [
      ['<div><p>one<p>two<ul><li>a<li>b</ul></div>', null],
      ['<div>', '0: Unclosed <div>'],
      ['<p><span></p>', '9: Expected </span> but found </p>'],
      ['</span>', '0: Unexpected </span>'],
      ['<p><div></p>', '8: Expected </div> but found </p>'],
      ['<script>if (a < b && c > d) x("</div>")</script>', null],
      ['<SCRIPT>a<b</Script >', null],
      ['<title>1 < 2</title><style>p>a{}</style>', null],
      ['<a href={{url}}>go</a>', null],
      ['<div {{attrs}} class=x data-y>z</div>', null],
      ['<div {{ spaced out }}></div>', null],
      ['<img src="a"><br/><input disabled>', null],
      ['a < b and 1<2 </ 3', null],
      ['<!doctype html><html><head><title>t</title><body>x', null],
      ['<div class="x>', '11: Unclosed attribute value'],
      ['<div', "4: Expected '>'"],
      ['<p>x</p junk>', null],
      ['<p>x</p', "7: Expected '>'"],
      ['<!-- open', '0: Unclosed comment'],
      ['<Div></div>', null],
    ]);
  });

  it('keeps the tokens read before a problem', () => {
    const { tokens, problem } = tokenize('<p>a</p><!--', 'html');
    expect(tokens.map((t) => t.kind)).toEqual(['start', 'text', 'end']);
    expect(problem).toEqual({ offset: 8, message: 'Unclosed comment' });
  });
});

describe('the JavaScript check', () => {
  it('reads references as names and reports the first syntax error', () => {
    expectProblems('javascript', [
      ['{{payload}}', null],
      ['const a = {{value}};\nqor.test("ok", () => {});', null],
      ['call(1, 2', '9: Syntax error'],
      ['let = ;', '4: Syntax error'],
    ]);
  });
});

describe('lint sources', () => {
  it('give one diagnostic of one character, none for blank text', () => {
    expect(lintSource('json')('[1,2,]')).toEqual([{ from: 5, to: 6, message: 'Expected a value' }]);
    expect(lintSource('json')('[')).toEqual([{ from: 1, to: 1, message: 'Expected a value' }]);
    expect(lintSource('xml')('  \n')).toEqual([]);
    expect(lintSource('html')('<p>ok')).toEqual([]);
  });
});

describe('positions', () => {
  it('count lines by line feeds and columns in UTF-16 units', () => {
    const cases: [string, number, string][] = [
      ['ab\ncd\nef', 6, 'line 3, column 1'],
      ['ab', 0, 'line 1, column 1'],
      ['😀x', 2, 'line 1, column 3'],
      ['a\r\nb', 3, 'line 2, column 1'],
    ];
    for (const [text, offset, expected] of cases) expect([text, positionText(text, offset)]).toEqual([text, expected]);
  });
});

describe('beautifying through js-beautify', () => {
  it('restores every reference exactly, even beside the marker text itself', () => {
    const body = '<div class="{{cls}}"><p>__qorvar0__ {{ name }}</p><a href={{base}}/x>{{a}}{{b}}</a></div>';
    const formatted = beautifyBody('html', body, 2);
    expect(formatted).not.toBe(body);
    for (const kept of ['{{cls}}', '__qorvar0__', '{{ name }}', '{{base}}/x', '{{a}}{{b}}']) expect(formatted).toContain(kept);
    expect(formatted.match(/\{\{/g)).toHaveLength(5);
  });

  it('indents JavaScript by the indentation preference and leaves broken code alone', () => {
    expect(beautifyBody('javascript', 'if(a){b({{x}})}', 4)).toBe('if (a) {\n    b({{x}})\n}');
    expect(beautifyBody('javascript', 'call(1, 2', 4)).toBe('call(1, 2');
    expect(beautifyBody('text', '  x ', 2)).toBe('  x ');
  });

  it('grows the marker until the text does not hold it', () => {
    const guarded = protectReferences('__qorvar __qorvar_ {{a}}');
    expect(guarded.text).toBe('__qorvar __qorvar_ __qorvar__0__');
    expect(guarded.restore(guarded.text)).toBe('__qorvar __qorvar_ {{a}}');
  });
});
