import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useRef, useState } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { failWith, installFakeShell } from '../../test/fakeShell';
import type { AnswerTable, FakeShell } from '../../test/fakeShell';
import { projectOf, requestNamed } from '../../test/documents';
import type { Body, Environment, KeyValue, RequestItem, RequestRun } from '../../model';
import { useEnvironmentsStore, useLayoutStore, useProjectsStore, useTabsStore } from '../../state';
import { isDirty } from '../../state';
import type { RequestTab } from '../../state';
import { dispatchCommand } from '../../toolkit';
import { CHANGED_ELSEWHERE } from '../editing';
import { HAND_ON_MS, loadCodeEditor } from '../editing';
import { EditorView } from '@codemirror/view';
import { definedNames, defaultSection, readParams, RequestEditor, SNIPPET_CUT, SNIPPET_DELAY_MS, SNIPPET_SHOWN, splitUrl, switchBodyMode, writeParams } from '.';
import { RUN_RECEIVED_MARK } from './RequestEditor';
import { LONG_URL, UrlField } from './UrlField';
import { UrlInput } from './UrlInput';
import type { LineSelection } from '../editing';
import { MARKED_BLOCK } from './urlView';
import { splitUrlWithin, urlMarks } from './variableMarks';

let shell: FakeShell | undefined;
afterEach(() => {
  shell?.uninstall();
  shell = undefined;
});

const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));
const row = (key: string, value = ''): KeyValue => ({ key, value, enabled: true, description: '' });

describe('params in the URL', () => {
  it('reads the query before the fragment, as typed', () => {
    const cases: [string, [string, string][]][] = [
      ['{{base}}/p?a=1&b#top', [['a', '1'], ['b', '']]],
      ['{{base}}/p#x?y=1', []],
      ['{{base}}/p', []],
      ['{{base}}/p?', [['', '']]],
      ['/p?q=a=b&&x=%20', [['q', 'a=b'], ['', ''], ['x', '%20']]],
    ];
    for (const [url, rows] of cases) expect([url, readParams(url).map((r) => [r.key, r.value])]).toEqual([url, rows]);
    expect(readParams('/p?a')[0]).toEqual(row('a'));
  });

  it('writes the rows back between the base and the fragment', () => {
    const cases: [string, KeyValue[], string][] = [
      ['{{base}}/p?a=1&b#top', [row('a', '1'), row('b', '2')], '{{base}}/p?a=1&b=2#top'],
      ['{{base}}/p#x?y=1', [row('k')], '{{base}}/p?k#x?y=1'],
      ['{{base}}/p?a=1#f', [], '{{base}}/p#f'],
      ['{{base}}/p', [row('')], '{{base}}/p?'],
      ['/p?old', [row('a b', 'c&d')], '/p?a b=c&d'],
    ];
    for (const [url, rows, expected] of cases) expect([url, writeParams(url, rows)]).toEqual([url, expected]);
  });
});

describe('variable marks', () => {
  it('splits references out of the URL, trimming their names', () => {
    const pieces = (url: string) => splitUrl(url).map((p) => (p.kind === 'text' ? p.text : `<${p.name}|${p.text}>`));
    expect(pieces('{{ baseUrl }}/users/{{id}}')).toEqual(['<baseUrl|{{ baseUrl }}>', '/users/', '<id|{{id}}>']);
    expect(pieces('a/{{open')).toEqual(['a/{{open']);
    expect(pieces('{{}}x')).toEqual(['<|{{}}>', 'x']);
    expect(pieces('')).toEqual([]);
  });

  it('splits out the pieces that reach into a span, a reference whole and a text cut to the span', () => {
    const within = (url: string, from: number, to: number) => {
      const span = splitUrlWithin(url, from, to);
      return [span.from, span.pieces.map((p) => (p.kind === 'text' ? p.text : `<${p.name}>`)).join(' '), span.to];
    };
    const url = 'ab/{{one}}/cd/{{two}}';
    const cases: [number, number, (string | number)[]][] = [
      [0, url.length, [0, 'ab/ <one> /cd/ <two>', url.length]],
      // Into a reference on either side: the reference whole.
      [5, 16, [3, '<one> /cd/ <two>', url.length]],
      // Inside texts only: the texts cut.
      [1, 2, [1, 'b', 2]],
      [11, 13, [11, 'cd', 13]],
      // Past the end, and an empty span before the first piece.
      [30, 40, [url.length, '', url.length]],
      [0, 0, [0, '', 0]],
    ];
    for (const [from, to, expected] of cases) expect([from, to, within(url, from, to)]).toEqual([from, to, expected]);
    expect(within('', 0, 10)).toEqual([0, '', 0]);
  });

  // The marks of a line editor read a URL from where the one marked before
  // settled, when it begins alike: they must be those read from the start.
  it('marks a URL edited after the part read before as one read from its start', () => {
    const defined = new Set(['a']);
    const marks = urlMarks(defined);
    const fresh = (url: string, from: number, to: number) => urlMarks(defined)(url, from, to);
    const base = `${Array.from({ length: 40 }, (_, i) => `{{${i % 3 === 0 ? 'a' : `v${i}`}}}/x`).join('')}{{z}}/${'x'.repeat(40)}/{{b}}/`;
    const end = base.length;
    // Where the last reference before the view ends.
    const settled = base.indexOf('{{z}}') + 5;
    const steps: [string, string, number, number][] = [
      ['a first read near the end', base, end - 30, end],
      ['a key at the end', `${base}q`, end - 30, end + 1],
      ['the view back at the start', `${base}q`, 0, 30],
      ['the view at the end again', base, end - 30, end],
      ['an open reference at the end', `${base}{{c`, end - 30, end + 3],
      ['closed by later keys', `${base}{{c}}`, end - 30, end + 5],
      // The reference before the view no longer closed: it reaches to the
      // next closing, past the view.
      ['a brace of the reference before the view deleted', `${base.slice(0, settled - 1)}${base.slice(settled)}`, end - 31, end - 1],
      ['an opening before the part read', `{{${base}`, end - 28, end + 2],
    ];
    for (const [step, url, from, to] of steps) expect([step, marks(url, from, to)]).toEqual([step, fresh(url, from, to)]);
  });

  it('defines enabled keys and undeclared current values at every level', () => {
    const v = (key: string, enabled = true, id?: string) => ({ key, value: '', enabled, secret: false, ...(id ? { id } : {}) });
    const names = definedNames([
      { variables: [v('baseUrl')], values: {} },
      { variables: [v('off', false), v('token', true, 't1')], values: { off: 'x', t1: 'y', fromScript: 'z' } },
      { variables: [], values: { envOnly: '1' } },
    ]);
    const cases: [string, boolean][] = [
      ['baseUrl', true],
      ['off', false],
      ['token', true],
      ['t1', false],
      ['fromScript', true],
      ['envOnly', true],
      ['$guid', true],
      ['$isoTimestamp', true],
      ['missing', false],
    ];
    for (const [name, defined] of cases) expect([name, names.has(name)]).toEqual([name, defined]);
  });
});

describe('body modes', () => {
  const file: KeyValue = { ...row('f', 'v'), type: 'file', src: '/tmp/a.png' };
  const cases: [string, Body, Body['mode'], Body][] = [
    ['raw to URL-encoded', { mode: 'raw', content: '{"a":1}', language: 'xml' }, 'urlEncoded', { mode: 'urlEncoded', fields: [] }],
    ['URL-encoded to raw', { mode: 'urlEncoded', fields: [row('a')] }, 'raw', { mode: 'raw', content: '', language: 'json' }],
    ['form data to URL-encoded', { mode: 'formData', fields: [file] }, 'urlEncoded', { mode: 'urlEncoded', fields: [row('f', 'v')] }],
    ['URL-encoded to form data', { mode: 'urlEncoded', fields: [row('f', 'v')] }, 'formData', { mode: 'formData', fields: [row('f', 'v')] }],
    ['form data to none', { mode: 'formData', fields: [file] }, 'none', { mode: 'none' }],
  ];
  it.each(cases)('%s', (_name, body, mode, expected) => expect(switchBodyMode(body, mode)).toEqual(expected));
  it('keeps the body when its own mode is chosen', () => {
    const body: Body = { mode: 'raw', content: 'x', language: 'text' };
    expect(switchBodyMode(body, 'raw')).toBe(body);
  });
});

describe('the default sub-tab', () => {
  const request = (over: Partial<RequestItem>): RequestItem => ({ ...requestNamed('R'), ...over });
  const cases: [string, Partial<RequestItem>, string][] = [
    ['a new request', {}, 'params'],
    ['a blank query key', { url: '/p? =1', headers: [row('H')] }, 'headers'],
    ['a query', { url: '/p?a=1', body: { mode: 'raw', content: 'x', language: 'text' } }, 'params'],
    ['a raw body', { body: { mode: 'raw', content: 'x', language: 'text' }, headers: [row('H')] }, 'body'],
    ['blank raw content', { body: { mode: 'raw', content: '  ', language: 'json' } }, 'params'],
    ['a form field', { body: { mode: 'formData', fields: [row('f')] } }, 'body'],
    ['auth', { auth: { type: 'apiKey', key: '', value: '', location: 'header' } }, 'auth'],
    ['no auth', { auth: { type: 'noAuth' } }, 'params'],
    ['a pre-request script', { scripts: { preRequest: 'x', test: 'y' } }, 'pre'],
    ['only a test script', { scripts: { preRequest: ' ', test: 'qor.test()' } }, 'tests'],
  ];
  it.each(cases)('%s', (_name, over, expected) => expect(defaultSection(request(over))).toBe(expected));
});

// The request r1 of project p1, open in its tab, edited by the editor.
const P = 'p1';
function mount({ answers = {}, request = {}, readOnly = false, saveRequest }: { answers?: AnswerTable; request?: Partial<RequestItem>; readOnly?: boolean; saveRequest?: (p: string, r: RequestItem) => Promise<boolean> } = {}) {
  shell = installFakeShell({ get_local_values: {}, request_snippet: 'curl …', ...answers });
  const project = projectOf(['r1', 'r2']);
  project.items[0] = { ...requestNamed('r1'), ...request, type: 'request' };
  useProjectsStore.getState().add(project);
  useProjectsStore.getState().select(P);
  act(() => useLayoutStore.getState().setCodePanelOpen(false));
  useTabsStore.getState().open(P, project.items[0] as RequestItem);
  const save = saveRequest ?? vi.fn(async () => true);
  function Editor() {
    const tab = useTabsStore((s) => s.tabs.find((t): t is RequestTab => t.kind === 'request' && t.key === s.activeId));
    return tab ? <RequestEditor key={tab.key} tab={tab} readOnly={readOnly} shared={false} signedIn={false} saveRequest={save} /> : null;
  }
  const view = render(<Editor />);
  return { ...view, save };
}
const tab = (id = 'r1') => useTabsStore.getState().tabs.find((t): t is RequestTab => t.kind === 'request' && t.requestId === id)!;
const section = (name: string) => fireEvent.click(within(screen.getByRole('tablist', { name: 'Request sections' })).getByRole('tab', { name }));
const runFor = (requestId: string): RequestRun => ({
  requestId,
  requestName: requestId,
  prepared: { method: 'GET', url: '', headers: [], body: { mode: 'none' } },
  response: null,
  error: null,
  tests: [],
  console: [],
  preScriptError: null,
  testScriptError: null,
});

// The input of the URL field, alone.
function OverlaidInput({ url }: { url: string }) {
  const handOff = useRef<LineSelection | null>(null);
  return <UrlInput value={url} onChange={() => {}} defined={new Set(['v19998'])} readOnly={false} handOff={handOff} placeholder="" />;
}

// A URL of 20,000 references, drawn at 8 px a character in an input 600 px
// wide scrolled to its end.
describe('the URL input holding a long URL', () => {
  const ADVANCE = 8;
  const marked = `{{base}}/${Array.from({ length: 19_999 }, (_, i) => `{{v${i}}}`).join('/')}`;

  it('marks only the references around the view, the rest a gap of its width or, with a character that may be wider, its text', () => {
    const rect = Element.prototype.getBoundingClientRect;
    Element.prototype.getBoundingClientRect = function (this: Element) {
      const width = (this.textContent ?? '').length * ADVANCE;
      return { x: 0, y: 0, top: 0, left: 0, bottom: 0, height: 0, right: width, width, toJSON: () => ({}) } as DOMRect;
    };
    try {
      for (const [label, url, gapped] of [
        ['ASCII', marked, true],
        ['a wider character first', `é${marked}`, false],
      ] as const) {
        const { container, unmount } = render(<OverlaidInput url={url} />);
        const input = screen.getByRole('textbox', { name: 'URL' });
        Object.defineProperties(input, {
          scrollWidth: { get: () => url.length * ADVANCE },
          clientWidth: { get: () => 600 },
          scrollLeft: { get: () => url.length * ADVANCE - 600, set: () => {} },
        });
        fireEvent.scroll(input);
        const overlay = container.querySelector('.url-field-overlay')!;
        const marks = [...overlay.querySelectorAll('mark')].map((m) => `${m.textContent}:${m.getAttribute('data-state')}`);
        const drawn = overlay.textContent!;
        const start = url.length - drawn.length;
        const [first] = overlay.children;
        expect([label, url.endsWith(drawn), marks.length < (4 * MARKED_BLOCK) / 8, marks.slice(-2)]).toEqual([label, true, true, ['{{v19997}}:missing', '{{v19998}}:ok']]);
        // Before the drawn part: a gap as wide as its characters, or them.
        expect([label, first!.className, (first as HTMLElement).style.width, gapped ? start > 0 : start === 0]).toEqual([
          label,
          gapped ? 'url-field-gap' : '',
          gapped ? `${start * ADVANCE}px` : '',
          true,
        ]);
        unmount();
      }
    } finally {
      Element.prototype.getBoundingClientRect = rect;
    }
  });
});

// The URL field in a form of its own, its text kept by the form.
const DEFINED = new Set(['known']);
function UrlForm({ initial, sending = false, readOnly = false, onSend }: { initial: string; sending?: boolean; readOnly?: boolean; onSend: (url: string) => void }) {
  const [url, setUrl] = useState(initial);
  return (
    <form
      onSubmit={(event) => {
        event.preventDefault();
        onSend(url);
      }}
    >
      <UrlField value={url} onChange={setUrl} defined={DEFINED} readOnly={readOnly} />
      <button type="submit" disabled={sending}>
        Send
      </button>
    </form>
  );
}

const urlBox = () => screen.getByRole('textbox', { name: 'URL' });
const editorOf = (element: HTMLElement) => EditorView.findFromDOM(element.closest('.cm-editor') as HTMLElement)!;
const selectionOf = (view: EditorView) => [view.state.selection.main.anchor, view.state.selection.main.head];

// Past LONG_URL characters the URL is edited in a code editor of one line.
describe('the URL field across its bound', () => {
  beforeAll(() => loadCodeEditor());
  const short = `{{known}}/${'s'.repeat(LONG_URL - 20)}`;

  it('keeps the focus, the caret and the selection as a paste makes the URL long and a deletion makes it short, and hands every change on', () => {
    const sent: string[] = [];
    render(<UrlForm initial={short} onSend={(url) => sent.push(url)} />);
    const input = urlBox() as HTMLInputElement;
    expect(input.tagName).toBe('INPUT');
    act(() => input.focus());
    // A paste of 100 characters after the first reference.
    const pasted = `${short.slice(0, 9)}${'p'.repeat(100)}${short.slice(9)}`;
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, pasted);
    input.setSelectionRange(109, 109);
    fireEvent.input(input);
    const content = urlBox();
    const view = editorOf(content);
    expect([content.tagName, document.activeElement === content, view.state.doc.toString() === pasted, selectionOf(view)]).toEqual(['DIV', true, true, [109, 109]]);
    fireEvent.submit(content.closest('form')!);
    expect(sent).toEqual([pasted]);

    // The end deleted with a selection made backwards before it.
    act(() => view.dispatch({ changes: { from: 200, to: pasted.length }, selection: { anchor: 150, head: 120 }, userEvent: 'delete' }));
    const back = urlBox() as HTMLInputElement;
    expect([back.tagName, document.activeElement === back, back.value, back.selectionStart, back.selectionEnd, back.selectionDirection]).toEqual([
      'INPUT',
      true,
      pasted.slice(0, 200),
      120,
      150,
      'backward',
    ]);
    // Long again from a change made elsewhere: no focus to hand over.
    act(() => back.blur());
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(back, pasted);
    fireEvent.input(back);
    expect([urlBox().tagName, document.activeElement === urlBox()]).toEqual(['DIV', false]);
  });

  it('sends on Enter, unless sending already, and takes no line break, typed or pasted', () => {
    const long = `${short}${'l'.repeat(100)}`;
    const sent: string[] = [];
    const { rerender } = render(<UrlForm initial={long} onSend={(url) => sent.push(url)} />);
    const content = urlBox();
    const view = editorOf(content);
    act(() => {
      view.focus();
      view.dispatch({ selection: { anchor: 9 } });
    });
    for (const shift of [false, true]) fireEvent.keyDown(content, { key: 'Enter', shiftKey: shift });
    expect([sent, view.state.doc.lines]).toEqual([[long, long], 1]);
    act(() => view.dispatch(view.state.replaceSelection('a\nb\r\nc\rd'), { userEvent: 'input.paste' }));
    const pasted = `${long.slice(0, 9)}abcd${long.slice(9)}`;
    expect([view.state.doc.toString() === pasted, selectionOf(view)]).toEqual([true, [13, 13]]);
    fireEvent.keyDown(content, { key: 'Enter' });
    expect(sent.at(-1) === pasted).toBe(true);
    rerender(<UrlForm initial={long} sending onSend={(url) => sent.push(url)} />);
    fireEvent.keyDown(content, { key: 'Enter' });
    expect([sent.length, view.state.doc.lines]).toEqual([3, 1]);
  });

  it('marks the references around the caret known or missing as it moves and types, and is read-only with the field', () => {
    const long = `{{known}}/{{gone}}/${'x'.repeat(LONG_URL)}/{{gone}}`;
    const { rerender } = render(<UrlField value={long} onChange={() => {}} defined={DEFINED} readOnly={false} />);
    const marks = () => Array.from(document.querySelectorAll('.url-field mark'), (m) => `${m.textContent}:${m.getAttribute('data-state')}`);
    expect(marks()).toEqual(['{{known}}:ok', '{{gone}}:missing']);
    const view = editorOf(urlBox());
    act(() => view.dispatch({ selection: { anchor: long.length } }));
    expect(marks()).toEqual(['{{gone}}:missing']);
    act(() => view.dispatch({ changes: { from: long.length, insert: '/{{known}}' }, selection: { anchor: long.length + 10 } }));
    expect(marks()).toEqual(['{{gone}}:missing', '{{known}}:ok']);
    act(() => view.dispatch({ selection: { anchor: 0 } }));
    expect(urlBox().getAttribute('aria-readonly')).toBeNull();
    rerender(<UrlField value={long} onChange={() => {}} defined={new Set(['gone'])} readOnly />);
    expect(marks()).toEqual(['{{known}}:missing', '{{gone}}:ok']);
    expect([urlBox().getAttribute('aria-readonly'), editorOf(urlBox()).state.readOnly]).toEqual(['true', true]);
  });
});

describe('the request editor', () => {
  it('keeps the Params rows and the URL in step', () => {
    mount({ request: { url: '{{base}}/p?a=1&b#top' } });
    expect((screen.getByLabelText('Param 2 key') as HTMLInputElement).value).toBe('b');
    fireEvent.change(screen.getByLabelText('Param 2 value'), { target: { value: '2' } });
    expect((screen.getByRole('textbox', { name: 'URL' }) as HTMLInputElement).value).toBe('{{base}}/p?a=1&b=2#top');
    fireEvent.change(screen.getByRole('textbox', { name: 'URL' }), { target: { value: '{{base}}/p#x?y=1' } });
    expect(screen.queryByLabelText('Param 1 key')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Add param' }));
    fireEvent.change(screen.getByLabelText('Param 1 key'), { target: { value: 'k' } });
    expect(tab().draft.url).toBe('{{base}}/p?k#x?y=1');
    expect(screen.queryByLabelText('Param 1 enabled')).toBeNull();
  });

  // A row whose text a script changes is laid out alone only while nothing
  // else waits to be: with the key just typed in the URL field it is laid
  // out as the whole table and the panes around it.
  it('lays out a key typed in the URL field before a Params row follows it, and the row at once after', () => {
    const log: string[] = [];
    const value = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!;
    const scrollLeft = Object.getOwnPropertyDescriptor(Element.prototype, 'scrollLeft')!;
    const rect = Element.prototype.getBoundingClientRect;
    // In place before the inputs are made: React keeps the setter it finds.
    Object.defineProperty(HTMLInputElement.prototype, 'value', {
      ...value,
      set(this: HTMLInputElement, text: string) {
        const label = this.getAttribute('aria-label') ?? '';
        if (label.startsWith('Param ')) log.push(label);
        value.set!.call(this, text);
      },
    });
    Object.defineProperty(Element.prototype, 'scrollLeft', {
      ...scrollLeft,
      get(this: Element) {
        log.push('layout');
        return scrollLeft.get!.call(this) as number;
      },
    });
    Element.prototype.getBoundingClientRect = function (this: Element) {
      log.push('layout');
      return rect.call(this);
    };
    try {
      mount({ request: { url: '/p?a=1&b=2' } });
      log.length = 0;
      fireEvent.change(screen.getByRole('textbox', { name: 'URL' }), { target: { value: '/p?a=1&b=23' } });
      expect((screen.getByLabelText('Param 2 value') as HTMLInputElement).value).toBe('23');
      expect(log.filter((entry, i) => entry !== log[i - 1])).toEqual(['layout', 'Param 2 value', 'layout']);
    } finally {
      Object.defineProperty(HTMLInputElement.prototype, 'value', value);
      Object.defineProperty(Element.prototype, 'scrollLeft', scrollLeft);
      Element.prototype.getBoundingClientRect = rect;
    }
  });

  it('marks references known or missing from the stores and the current values', async () => {
    const env: Environment = { id: 'e1', name: 'Dev', projectId: P, variables: [{ key: 'baseUrl', value: '', enabled: true, secret: false }], verifyTls: false };
    mount({
      request: { url: '{{ baseUrl }}/{{ token }}/{{$guid}}/{{scripted}}/{{nope' },
      answers: { get_local_values: ({ scope }: { scope: string }) => (scope === 'environment' ? { scripted: 'x' } : {}) },
    });
    const marks = () => Array.from(document.querySelectorAll('.url-field-overlay mark')).map((m) => `${m.textContent}:${m.getAttribute('data-state')}`);
    await settle();
    expect(marks()).toEqual(['{{ baseUrl }}:missing', '{{ token }}:missing', '{{$guid}}:ok', '{{scripted}}:missing']);
    act(() => useEnvironmentsStore.setState({ projectId: P, environments: [env], activeId: 'e1' }));
    await settle();
    expect(marks()).toEqual(['{{ baseUrl }}:ok', '{{ token }}:missing', '{{$guid}}:ok', '{{scripted}}:ok']);
    expect(document.querySelector('.url-field-overlay')!.textContent!.endsWith('/{{nope')).toBe(true);

    section('Settings');
    expect((screen.getByRole('combobox', { name: 'Verify TLS certificate' }) as HTMLSelectElement).options[0]!.text).toBe("Environment setting (don't verify)");
    act(() => useEnvironmentsStore.getState().setActive(null));
    expect((screen.getByRole('combobox', { name: 'Verify TLS certificate' }) as HTMLSelectElement).options[0]!.text).toBe('Environment setting (verify)');
  });

  it('checks a raw body once typing pauses and beautifies only valid text', async () => {
    act(() => useLayoutStore.getState().setIndent(2));
    mount({ request: { body: { mode: 'raw', content: '[1,2,]', language: 'json' } } });
    expect(screen.getByRole('tab', { name: 'Body', selected: true })).toBeTruthy();
    const status = () => screen.getByRole('status');
    expect([status().textContent, status().getAttribute('data-valid')]).toEqual(['Invalid JSON: line 1, column 6: Expected a value', 'false']);
    const beautify = () => screen.getByRole('button', { name: 'Beautify' }) as HTMLButtonElement;
    expect(beautify().disabled).toBe(true);

    act(() => useTabsStore.getState().updateDraft('r1', (d) => ({ ...d, body: { mode: 'raw', content: '{"id":{{userId}},"tags":[{{tag}}]}', language: 'json' } })));
    // A check reads the whole body: the verdict waits for a pause in the typing.
    expect(status().textContent).toBe('Invalid JSON: line 1, column 6: Expected a value');
    await act(async () => new Promise((r) => setTimeout(r, HAND_ON_MS + 20)));
    expect(status().textContent).toBe('Valid JSON');
    fireEvent.click(beautify());
    expect(tab().draft.body).toEqual({ mode: 'raw', content: '{\n  "id": {{userId}},\n  "tags": [\n    {{tag}}\n  ]\n}', language: 'json' });

    fireEvent.change(screen.getByRole('combobox', { name: 'Raw language' }), { target: { value: 'text' } });
    expect([screen.queryByRole('status'), screen.queryByRole('button', { name: 'Beautify' })]).toEqual([null, null]);
    fireEvent.click(screen.getByRole('radio', { name: 'URL-encoded' }));
    fireEvent.click(screen.getByRole('radio', { name: 'Raw' }));
    expect(tab().draft.body).toEqual({ mode: 'raw', content: '', language: 'json' });
  });

  it('sends once per press, and the answer reaches its own tab when another is shown', async () => {
    const answers: ((run: RequestRun) => void)[] = [];
    mount({ answers: { send_request: () => new Promise<RequestRun>((resolve) => answers.push(resolve)) } });
    act(() => useEnvironmentsStore.setState({ projectId: P, environments: [{ id: 'e1', name: 'Dev', projectId: P, variables: [], verifyTls: true }], activeId: 'e1' }));
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Send' }));
      dispatchCommand('send');
      fireEvent.submit(screen.getByRole('textbox', { name: 'URL' }).closest('form')!);
    });
    expect((screen.getByRole('button', { name: 'Sending…' }) as HTMLButtonElement).disabled).toBe(true);
    const sends = shell!.calls.filter((c) => c.name === 'send_request');
    expect(sends.map((c) => c.args)).toEqual([{ projectId: P, requestId: 'r1', environmentId: 'e1', draft: tab().draft }]);

    act(() => useTabsStore.getState().open(P, useProjectsStore.getState().projects[P]!.items[1] as RequestItem));
    await act(async () => answers[0]!(runFor('r1')));
    expect([tab('r1').run?.requestId, tab('r1').sending, tab('r2').run]).toEqual(['r1', false, null]);
  });

  // The benchmarks read the moment of the last answer; a page that sends all
  // day keeps only that one in its timeline.
  it('keeps one mark of the last answer received, however many sends', async () => {
    mount({ answers: { send_request: runFor('r1') } });
    for (let i = 0; i < 3; ++i) await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Send' })));
    expect([tab().run?.requestId, performance.getEntriesByName(RUN_RECEIVED_MARK, 'mark').length]).toEqual(['r1', 1]);
  });

  it('shows a failed send in its alert line and keeps the earlier run', async () => {
    mount({ answers: { send_request: failWith({ code: 'notFound', message: 'request r1 not found' }) } });
    act(() => useTabsStore.getState().setRun('r1', runFor('r1')));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Send' })));
    expect(screen.getByRole('alert').textContent).toBe('request r1 not found');
    expect(tab().run).toEqual(runFor('r1'));
  });

  it('saves only a dirty tab of a writable project, and keeps typing done meanwhile', async () => {
    let finish!: (ok: boolean) => void;
    const saveRequest = vi.fn(() => new Promise<boolean>((resolve) => (finish = resolve)));
    mount({ saveRequest });
    const save = () => screen.getByRole('button', { name: 'Save' }) as HTMLButtonElement;
    expect(save().disabled).toBe(true);
    fireEvent.change(screen.getByRole('textbox', { name: 'URL' }), { target: { value: '/one' } });
    await act(async () => dispatchCommand('save'));
    expect(saveRequest).toHaveBeenCalledTimes(1);
    fireEvent.change(screen.getByRole('textbox', { name: 'URL' }), { target: { value: '/one/two' } });
    await act(async () => finish(true));
    expect([saveRequest.mock.calls.length, tab().saved.url, tab().draft.url]).toEqual([1, '/one', '/one/two']);
  });

  it('tells of a save made elsewhere under the edits, and lets them go or saves over it', async () => {
    const save = vi.fn(async (_projectId: string, _request: RequestItem) => true);
    mount({ saveRequest: save });
    const url = () => (screen.getByRole('textbox', { name: 'URL' }) as HTMLInputElement).value;
    const theirs = { ...tab().saved, url: '/theirs' };
    fireEvent.change(screen.getByRole('textbox', { name: 'URL' }), { target: { value: '/mine' } });
    act(() => useTabsStore.getState().syncSaved(P, [{ ...theirs, url: tab().saved.url }]));
    expect(screen.queryByRole('alert')).toBeNull();

    act(() => useTabsStore.getState().syncSaved(P, [theirs]));
    expect(screen.getByRole('alert').textContent).toBe(`${CHANGED_ELSEWHERE} Discard my changes`);
    expect(url()).toBe('/mine');
    fireEvent.click(screen.getByRole('button', { name: 'Discard my changes' }));
    expect([screen.queryByRole('alert'), url(), (screen.getByRole('button', { name: 'Save' }) as HTMLButtonElement).disabled]).toEqual([null, '/theirs', true]);

    fireEvent.change(screen.getByRole('textbox', { name: 'URL' }), { target: { value: '/mine again' } });
    act(() => useTabsStore.getState().syncSaved(P, [{ ...theirs, description: 'more of theirs' }]));
    expect(screen.getByRole('alert')).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Save' })));
    expect([save.mock.calls.at(-1)?.[1].url, screen.queryByRole('alert'), tab().saved.url]).toEqual(['/mine again', null, '/mine again']);
  });

  it('shows a request that no longer exists, and in a view-only project still sends but never saves', async () => {
    const gone = vi.fn(async () => Promise.reject('This request no longer exists'));
    const { unmount } = mount({ saveRequest: gone });
    fireEvent.change(screen.getByRole('textbox', { name: 'URL' }), { target: { value: '/x' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Save' })));
    expect(screen.getByRole('alert').textContent).toBe('This request no longer exists');
    unmount();
    shell!.uninstall();

    const save = vi.fn(async () => true);
    mount({ readOnly: true, saveRequest: save, answers: { send_request: runFor('r1') } });
    act(() => useTabsStore.getState().updateDraft('r1', (d) => ({ ...d, url: '/edited' })));
    expect((screen.getByRole('button', { name: 'Save' }) as HTMLButtonElement).disabled).toBe(true);
    act(() => dispatchCommand('save'));
    expect((screen.getByRole('textbox', { name: 'URL' }) as HTMLInputElement).readOnly).toBe(true);
    await act(async () => dispatchCommand('send'));
    expect([save.mock.calls.length, tab().run?.requestId]).toEqual([0, 'r1']);
  });

  it('keeps a method outside the list until another is chosen', () => {
    mount({ request: { method: 'PROPFIND' } });
    const method = screen.getByRole('combobox', { name: 'Method' }) as HTMLSelectElement;
    expect([method.value, method.getAttribute('data-method'), method.options.length]).toEqual(['PROPFIND', 'PROPFIND', 8]);
    fireEvent.change(method, { target: { value: 'DELETE' } });
    expect([tab().draft.method, method.getAttribute('data-method'), method.options.length]).toEqual(['DELETE', 'DEL', 7]);
  });

  it('shows the newest snippet, in the language chosen, and copies it', async () => {
    const pending: { language: string; resolve: (text: string) => void }[] = [];
    mount({ answers: { request_snippet: ({ language }: { language: string }) => new Promise<string>((resolve) => pending.push({ language, resolve })) } });
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    fireEvent.click(screen.getByRole('button', { name: 'Code' }));
    expect(screen.getByText('Generating…')).toBeTruthy();
    // Typing asks once, after the last key.
    for (const url of ['/n', '/ne', '/new']) fireEvent.change(screen.getByRole('textbox', { name: 'URL' }), { target: { value: url } });
    expect(pending).toHaveLength(1);
    // Once typing has paused for the snippet's delay.
    await waitFor(() => expect(pending).toHaveLength(2), { timeout: SNIPPET_DELAY_MS * 20 });
    await act(async () => pending[1]!.resolve('curl /new'));
    await act(async () => pending[0]!.resolve('curl /old'));
    expect((screen.getByRole('textbox', { name: 'Snippet' }) as HTMLTextAreaElement).value).toBe('curl /new');

    fireEvent.click(screen.getByRole('radio', { name: 'PHP' }));
    expect([screen.queryByRole('textbox', { name: 'Snippet' }), pending.at(-1)!.language]).toEqual([null, 'php']);
    await act(async () => pending.at(-1)!.resolve('<?php'));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Copy to clipboard' })));
    expect([writeText.mock.calls, screen.getByRole('status').textContent]).toEqual([[['<?php']], 'Copied']);
    fireEvent.click(screen.getByRole('button', { name: 'Close code panel' }));
    expect(screen.queryByRole('complementary', { name: 'Code snippet' })).toBeNull();
  });

  // The snippet shown waits for typing to pause; a copy right after a key
  // copies the request as typed, and the snippet of one already shown
  // asks for nothing.
  it('copies a snippet of the request as typed when the one shown is of the request before the keys', async () => {
    mount({ answers: { request_snippet: ({ draft }: { draft?: RequestItem }) => `curl ${draft?.url ?? ''}` } });
    const asked = () => shell!.calls.filter((c) => c.name === 'request_snippet').length;
    const shown = () => (screen.getByRole('textbox', { name: 'Snippet' }) as HTMLTextAreaElement).value;
    // What the panel showed and had asked for when the copy was written:
    // read later, a busy machine may have let the pause's own call come.
    const atCopy: [string, number][] = [];
    const writeText = vi.fn(async (_text: string) => void atCopy.push([shown(), asked()]));
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    fireEvent.click(screen.getByRole('button', { name: 'Code' }));
    await settle();
    const before = asked();
    fireEvent.change(screen.getByRole('textbox', { name: 'URL' }), { target: { value: '/typed' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Copy to clipboard' })));
    await waitFor(() => expect(writeText).toHaveBeenCalledTimes(1));
    expect([writeText.mock.calls[0], atCopy[0]![0], atCopy[0]![1] - before]).toEqual([['curl /typed'], 'curl ', 1]);
    // The snippet asked for once typing paused is shown.
    await waitFor(() => expect((screen.getByRole('textbox', { name: 'Snippet' }) as HTMLTextAreaElement).value).toBe('curl /typed'));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Copy to clipboard' })));
    await waitFor(() => expect(writeText).toHaveBeenCalledTimes(2));
    expect([writeText.mock.calls[1], asked() - before]).toEqual([['curl /typed'], 2]);
  });

  it('shows the first lines of a long snippet, and copies all of it', async () => {
    const line = `${'x'.repeat(99)}\n`;
    const long = line.repeat(Math.ceil(SNIPPET_SHOWN / line.length) + 10);
    mount({ answers: { request_snippet: ({ draft }: { draft?: RequestItem }) => (draft?.url === '/long' ? long : 'curl /short') } });
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    fireEvent.click(screen.getByRole('button', { name: 'Code' }));
    await settle();
    const shown = () => [(screen.getByRole('textbox', { name: 'Snippet' }) as HTMLTextAreaElement).value, screen.queryByText(SNIPPET_CUT) !== null];
    expect(shown()).toEqual(['curl /short', false]);
    fireEvent.change(screen.getByRole('textbox', { name: 'URL' }), { target: { value: '/long' } });
    await act(async () => new Promise((r) => setTimeout(r, SNIPPET_DELAY_MS * 2)));
    const [text, cut] = shown() as [string, boolean];
    // Whole lines, as many as fit.
    expect([SNIPPET_SHOWN - line.length < text.length && text.length <= SNIPPET_SHOWN, long.startsWith(`${text}\n`), cut]).toEqual([true, true, true]);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Copy to clipboard' })));
    expect(writeText.mock.calls).toEqual([[long]]);
  });

  // Collections written on Windows end their lines with CR LF (some a
  // bare CR, some mixed): showing such a request changes nothing, and an
  // edit keeps the line ends the text had.
  it.each([
    ['CR LF', '\r\n'],
    ['CR', '\r'],
    ['mixed', '\r\n', '\n'],
  ])('leaves a request whose texts end their lines with %s clean when every section is shown', async (_name, end, other = end) => {
    const text = (what: string) => `// ${what}${end}const a = 1;${other}const b = 2;${end}`;
    const request = {
      description: `# Docs${end}${end}Lines.${other}`,
      scripts: { preRequest: text('pre'), test: text('tests') },
      body: { mode: 'raw' as const, content: `{${end}  "a": 1${other}}`, language: 'json' as const },
    };
    await loadCodeEditor();
    mount({ request });
    for (const name of ['Params', 'Headers', 'Body', 'Auth', 'Pre-request', 'Post-response', 'Docs', 'Settings', 'Post-response']) {
      section(name);
      await act(async () => new Promise((r) => setTimeout(r, HAND_ON_MS + 20)));
    }
    expect([isDirty(tab()), tab().draft.scripts, tab().draft.body, tab().draft.description]).toEqual([false, request.scripts, request.body, request.description]);

    // What is typed in the test script and the description keeps their
    // own line ends where they are all alike.
    const view = EditorView.findFromDOM(document.querySelector('.cm-editor') as HTMLElement)!;
    act(() => view.dispatch(view.state.update({ changes: { from: 0, insert: view.state.lineBreak }, userEvent: 'input.type' })));
    await act(async () => new Promise((r) => setTimeout(r, HAND_ON_MS + 20)));
    const lf = (t: string) => t.replace(/\r\n?/g, '\n');
    expect(tab().draft.scripts.test).toBe(end === other ? `${end}${request.scripts.test}` : `\n${lf(request.scripts.test)}`);
    section('Docs');
    const description = screen.getByRole('textbox', { name: 'Request description' }) as HTMLTextAreaElement;
    fireEvent.change(description, { target: { value: `${description.value}More.` } });
    expect(tab().draft.description).toBe(end === other ? `${request.description}More.` : `${lf(request.description)}More.`);
  });

  it('shows why a snippet was refused, and no snippet of the request as it was', async () => {
    const refused = { code: 'invalid', message: 'invalid HTTP header value for `X`' };
    mount({ answers: { request_snippet: ({ draft }: { draft?: RequestItem }) => (draft?.url.includes('bad') ? failWith(refused) : `curl ${draft?.url ?? ''}`) } });
    fireEvent.click(screen.getByRole('button', { name: 'Code' }));
    await settle();
    const shown = () => [screen.queryByRole('alert')?.textContent ?? null, (screen.queryByRole('textbox', { name: 'Snippet' }) as HTMLTextAreaElement | null)?.value ?? null, screen.queryByRole('button', { name: 'Copy to clipboard' }) !== null];
    expect(shown()[0]).toBeNull();
    const url = screen.getByRole('textbox', { name: 'URL' });
    fireEvent.change(url, { target: { value: '/bad' } });
    await act(async () => new Promise((r) => setTimeout(r, SNIPPET_DELAY_MS)));
    expect(shown()).toEqual([refused.message, null, false]);
    fireEvent.change(url, { target: { value: '/good' } });
    await act(async () => new Promise((r) => setTimeout(r, SNIPPET_DELAY_MS)));
    expect(shown()).toEqual([null, 'curl /good', true]);
  });
});
