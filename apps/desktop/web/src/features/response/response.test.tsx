import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { stubBoxSize } from '../../test/boxSize';
import { failWith, installFakeShell } from '../../test/fakeShell';
import type { FakeShell } from '../../test/fakeShell';
import type { Example, HeaderPair, PreparedBody, RequestRun, TestResult } from '../../model';
import { useLayoutStore } from '../../state';
import { CodeView, DRAW_ALL_LINES, DRAW_ALL_UNITS, LINE_HEIGHT_PX, ROW_UNITS } from './CodeView';
import { MAX_INDENT_UNITS, textLines, WRITTEN_INDENT_UNITS } from './codeLines';
import { printJson } from '../bodies';
import { ExamplesList, ResponseViewer } from '.';
import { JSON_TOO_LARGE_NOTICE, JSON_VIEW_MAX_LINES } from './ResponseViewer';
import { AUTO_HTML_MAX_CHARS, automaticView, bodyText, formatSize, imageTypeOf, previewDocument, SENT_FORMAT_MAX_CHARS, sentBodyText, statusClass } from './derive';

let shell: FakeShell | undefined;
afterEach(() => {
  shell?.uninstall();
  shell = undefined;
});

const b64 = (bytes: number[] | string) => btoa(typeof bytes === 'string' ? bytes : String.fromCharCode(...bytes));
const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48];

function runOf({
  body = '',
  headers = [],
  tests = [],
  status = 200,
  statusText = 'OK',
  error = null,
  response = true,
}: {
  body?: string;
  headers?: HeaderPair[];
  tests?: TestResult[];
  status?: number;
  statusText?: string;
  error?: string | null;
  response?: boolean;
}): RequestRun {
  return {
    requestId: 'r1',
    requestName: 'Get',
    prepared: { method: 'GET', url: 'http://127.0.0.1:1/p?a=1&b="2"', headers: [['Accept', '*/*']], body: { mode: 'none' } },
    response: response ? { status, statusText, headers, body, timeMs: 12, sizeBytes: 1536 } : null,
    error,
    tests,
    console: [{ level: 'log', message: 'hello' }],
    preScriptError: null,
    testScriptError: null,
  };
}

describe('response facts', () => {
  it('classes statuses and formats sizes', () => {
    expect([0, 99, 200, 302, 404, 599, 600].map(statusClass)).toEqual(['1xx', '1xx', '2xx', '3xx', '4xx', '5xx', '5xx']);
    expect([0, 1023, 1024, 1536, 1048575, 1048576, 10 * 1048576].map(formatSize)).toEqual([
      '0 B',
      '1023 B',
      '1.0 KB',
      '1.5 KB',
      '1024.0 KB',
      '1.0 MB',
      '10.0 MB',
    ]);
  });

  it('finds images by media type or by their first bytes', () => {
    const ascii = (text: string) => Array.from(text, (c) => c.charCodeAt(0));
    const cases: [string, number[], string | null][] = [
      ['Image/SVG+xml; charset=utf-8', ascii('<svg/>'), 'image/svg+xml'],
      ['application/octet-stream', PNG, 'image/png'],
      ['', [0xff, 0xd8, 0xff, 0xe0], 'image/jpeg'],
      ['', ascii('GIF87a....'), 'image/gif'],
      ['', ascii('GIF89a'), 'image/gif'],
      ['', [...ascii('RIFF'), 1, 2, 3, 4, ...ascii('WEBP')], 'image/webp'],
      ['', [0, 0, 0, 28, ...ascii('ftypavif')], 'image/avif'],
      ['', [0, 0, 0, 28, ...ascii('ftypavis')], 'image/avif'],
      ['', [0, 0, 0, 28, ...ascii('ftypmp42')], null],
      ['', [...ascii('BM'), 9, 9, 9, 9, 0, 0, 0, 0], 'image/bmp'],
      ['', [...ascii('BM'), 9, 9, 9, 9, 0, 1, 0, 0], null],
      ['', [0, 0, 1, 0, 1, 0], 'image/x-icon'],
      ['', [0, 0, 1, 0, 0, 0], null],
      ['', [0, 0, 1, 0, 1], null],
      ['text/plain', ascii('hello'), null],
      ['', [], null],
    ];
    for (const [type, bytes, expected] of cases) expect([type, bytes, imageTypeOf(type, b64(bytes))]).toEqual([type, bytes, expected]);
    expect(imageTypeOf('', '%%%not base64')).toBeNull();
  });

  it('decodes with the named charset, else UTF-8', () => {
    const latin = b64([0x63, 0x61, 0x66, 0xe9]);
    const response = (type: string, body: string) => ({ status: 200, statusText: '', headers: [['Content-Type', type]] as HeaderPair[], body, timeMs: 0, sizeBytes: 0 });
    expect(bodyText(response('text/html; charset=ISO-8859-1', latin))).toBe('café');
    expect(bodyText(response('text/html; Charset = "iso-8859-1"', latin))).toBe('café');
    expect(bodyText(response('text/html; charset=no-such-thing', latin))).toBe('caf\ufffd');
    expect(bodyText(response('text/plain', b64([0xc3, 0xa9])))).toBe('é');
  });

  it('chooses the body view a response calls for', () => {
    const cases: [string, string, string | null, string][] = [
      ['application/pdf', '', null, 'pdf'],
      ['application/octet-stream', '%PDF-1.7', null, 'pdf'],
      ['application/octet-stream', '\x89PNG', 'image/png', 'image'],
      ['text/html; charset=utf-8', '<p>', null, 'html'],
      ['text/html', '<p>'.padEnd(AUTO_HTML_MAX_CHARS, 'x'), null, 'html'],
      ['text/html', '<p>'.padEnd(AUTO_HTML_MAX_CHARS + 1, 'x'), null, 'plain'],
      ['application/problem+json', 'x', null, 'json'],
      ['text/plain', '  \n[1]', null, 'json'],
      ['text/plain', 'hello', null, 'plain'],
    ];
    for (const [type, text, image, expected] of cases) expect([type, text.slice(0, 40), text.length, automaticView(type, text, image)]).toEqual([type, text.slice(0, 40), text.length, expected]);
  });

  it('puts a base element where relative links resolve against the sent URL', () => {
    const url = 'http://h/p?a=1&b="<x>"';
    const base = '<base href="http://h/p?a=1&amp;b=&quot;&lt;x>&quot;">';
    const cases: [string, string][] = [
      ['<p>x</p>', `${base}<p>x</p>`],
      ['  <!DOCTYPE html>\n<p>x</p>', `  <!DOCTYPE html>${base}\n<p>x</p>`],
      ['<head><BASE href="/"></head>', '<head><BASE href="/"></head>'],
      ['<head><base\nhref="/"></head>', '<head><base\nhref="/"></head>'],
      ['<basement>', `${base}<basement>`],
    ];
    for (const [text, expected] of cases) expect([text, previewDocument(text, url)]).toEqual([text, expected]);
  });

  it('shows the body as sent', () => {
    const cases: [PreparedBody, string][] = [
      [{ mode: 'none' }, ''],
      [{ mode: 'form', value: [['a', '1'], ['b', '2']] }, 'a=1\nb=2'],
      [{ mode: 'multipart', value: [['a', '1'], { key: 'f', src: '/tmp/x.png' }] }, 'a=1\nf=@/tmp/x.png'],
      [{ mode: 'bytes', value: { content: b64('{"a":[1]}'), contentType: 'text/plain' } }, '{\n  "a": [\n    1\n  ]\n}'],
      [{ mode: 'bytes', value: { content: b64('{"a":'), contentType: 'application/json' } }, '{"a":'],
      [{ mode: 'bytes', value: { content: b64([0xc3, 0xa9]), contentType: null } }, 'é'],
      // Past what is formatted, as sent.
      [{ mode: 'bytes', value: { content: b64(`[${'1,'.repeat(SENT_FORMAT_MAX_CHARS / 2)}1]`), contentType: 'application/json' } }, `[${'1,'.repeat(SENT_FORMAT_MAX_CHARS / 2)}1]`],
    ];
    for (const [body, expected] of cases) expect([body.mode, sentBodyText(body, 2)]).toEqual([body.mode, expected]);
  });
});

const sectionTab = (name: string | RegExp) => within(screen.getByRole('tablist', { name: 'Response sections' })).getByRole('tab', { name });
const chosenView = () => (screen.getAllByRole('radio') as HTMLInputElement[]).find((r) => r.checked)?.value;

describe('the response viewer', () => {
  it('opens on Tests when the run has tests, and on Body otherwise', () => {
    const tests: TestResult[] = [
      { name: 'status', passed: true, error: null },
      { name: 'body', passed: false, error: 'expected 1 to equal 2' },
      { name: 'time', passed: true, error: null },
    ];
    const { rerender } = render(<ResponseViewer run={runOf({ tests })} sending={false} />);
    expect([sectionTab(/^Tests/).textContent, sectionTab(/^Tests/).className, sectionTab(/^Tests/).getAttribute('aria-selected')]).toEqual([
      'Tests (2/3)',
      'tests-fail',
      'true',
    ]);
    expect(screen.getAllByRole('listitem').map((li) => [li.className, li.textContent])).toEqual([
      ['pass', 'PASS status'],
      ['fail', 'FAIL body — expected 1 to equal 2'],
      ['pass', 'PASS time'],
    ]);
    rerender(<ResponseViewer run={runOf({})} sending={false} />);
    expect([sectionTab(/^Tests/).textContent, sectionTab(/^Tests/).className, sectionTab('Body').getAttribute('aria-selected')]).toEqual([
      'Tests (0/0)',
      '',
      'true',
    ]);
    rerender(<ResponseViewer run={runOf({ tests: tests.map((t) => ({ ...t, passed: true })) })} sending={false} />);
    expect(sectionTab(/^Tests/).className).toBe('tests-pass');
  });

  it('opens a PNG served as octet-stream in the Image view, and HTML in the preview', async () => {
    shell = installFakeShell({}, { 'preview.open': { id: 1 } });
    const { rerender } = render(<ResponseViewer run={runOf({ body: b64(PNG), headers: [['content-type', 'application/octet-stream']] })} sending={false} />);
    expect([chosenView(), screen.getAllByRole('radio').map((r) => r.parentElement!.textContent)]).toEqual(['image', ['Plain', 'HTML', 'JSON', 'Image']]);
    expect(screen.getByRole('img', { name: 'Response image' }).getAttribute('src')).toBe(`data:image/png;base64,${b64(PNG)}`);

    rerender(<ResponseViewer run={runOf({ body: b64([0x3c, 0x70, 0x3e, 0xe9]), headers: [['Content-Type', 'text/html; charset=ISO-8859-1']] })} sending={false} />);
    await act(async () => {});
    // Drawn apart from the page, its images by address held back.
    expect([chosenView(), screen.getByRole('img', { name: 'Rendered response body' }).getAttribute('aria-busy'), shell.operations]).toEqual([
      'html',
      'true',
      [{ name: 'preview.open', args: { html: '<base href="http://127.0.0.1:1/p?a=1&amp;b=&quot;2&quot;"><p>é', remoteImages: false } }],
    ]);
  });

  it('does not decode an image whose header asks for more than 40 million pixels, and leaves Plain to show it', () => {
    const header = (w: number, h: number) => [...PNG, 0x44, 0x52, (w >>> 24) & 255, (w >> 16) & 255, (w >> 8) & 255, w & 255, (h >>> 24) & 255, (h >> 16) & 255, (h >> 8) & 255, h & 255];
    const { rerender } = render(<ResponseViewer run={runOf({ body: b64(header(16000, 16000)), headers: [['content-type', 'image/gif']] })} sending={false} />);
    expect([chosenView(), screen.queryByRole('img'), document.querySelector('.response-body .hint.response-empty')?.textContent]).toEqual([
      'image',
      null,
      'This image is too large to preview (16000 × 16000 pixels).',
    ]);
    rerender(<ResponseViewer run={runOf({ body: b64(header(8000, 5000)), headers: [['content-type', 'image/png']] })} sending={false} />);
    expect(screen.getByRole('img', { name: 'Response image' })).toBeTruthy();
    rerender(<ResponseViewer run={runOf({ body: b64(header(8000, 5001)), headers: [['content-type', 'image/png']] })} sending={false} />);
    expect(screen.queryByRole('img')).toBeNull();
    fireEvent.click(screen.getByRole('radio', { name: 'Plain' }));
    expect(screen.getByLabelText('Response body').textContent).toMatch(/^\uFFFDPNG/);
  });

  // The shell's previews, each drawing answered with `drawn` (the part
  // asked for, and what the document told).
  function previews(drawn: (args: { id: number }) => object) {
    let opened = 0;
    shell = installFakeShell(
      {},
      {
        'preview.open': () => ({ id: ++opened }),
        'preview.draw': (args: { id: number }) => ({ picture: `/.preview/${args.id}.bmp`, documentWidth: 1, documentHeight: 1, imagesHeld: false, image: null, ...args, ...drawn(args) }),
      },
    );
    return () => shell!.operations.filter((o) => o.name === 'preview.open').map((o) => o.args);
  }
  const html = (body: string) => runOf({ body: b64(body), headers: [['Content-Type', 'text/html']] });

  it('holds images by address in the preview back until the user asks, once for each answer', async () => {
    const unstub = stubBoxSize(600, 400);
    try {
      const opened = previews(({ id }) => ({ imagesHeld: id !== 2 }));
      const { rerender } = render(<ResponseViewer run={html('<img src="/a.png">')} sending={false} />);
      await act(async () => {});
      const line = () => screen.queryByText('Images from other servers are not shown.');
      expect(line()?.className).toBe('hint');
      fireEvent.click(screen.getByRole('button', { name: 'Show images' }));
      await act(async () => {});
      expect([line(), opened().map((a) => (a as { remoteImages: boolean }).remoteImages)]).toEqual([null, [false, true]]);
      rerender(<ResponseViewer run={html('<img src="/b.png">')} sending={false} />);
      await act(async () => {});
      expect([line()?.className, opened().map((a) => (a as { remoteImages: boolean }).remoteImages)]).toEqual(['hint', [false, true, false]]);
    } finally {
      unstub();
    }
  });

  it('says once more that an answer’s drawing process stopped when its view is shown again, drawing nothing, and draws the next answer', async () => {
    const unstub = stubBoxSize(600, 400);
    try {
      let opened = 0;
      shell = installFakeShell(
        {},
        {
          'preview.open': () => ({ id: ++opened }),
          'preview.draw': (args: { id: number }) =>
            args.id === 1 ? failWith('the process drawing the document stopped') : { picture: '/.preview/2.bmp', documentWidth: 1, documentHeight: 1, imagesHeld: false, image: [4, 4], ...args },
        },
      );
      const svg = runOf({ body: b64('<svg/>'), headers: [['Content-Type', 'image/svg+xml']] });
      const derived = {};
      const stopped = () => document.querySelector('.response-body .drawing-stopped')?.textContent;
      const { unmount } = render(<ResponseViewer run={svg} sending={false} derived={derived} />);
      await act(async () => {});
      expect(stopped()).toBe('the process drawing the document stopped');
      // The tab shown again: its viewer is a new one, the run the same.
      unmount();
      const again = render(<ResponseViewer run={svg} sending={false} derived={derived} />);
      await act(async () => {});
      expect([stopped(), opened]).toEqual(['the process drawing the document stopped', 1]);
      again.rerender(<ResponseViewer run={runOf({ body: b64('<svg/>'), headers: [['Content-Type', 'image/svg+xml']] })} sending={false} derived={{}} />);
      await act(async () => {});
      expect([stopped(), document.querySelector('figcaption')?.textContent, opened]).toEqual([undefined, '4 × 4 px', 2]);
    } finally {
      unstub();
    }
  });

  it('draws an SVG image apart from the page, captioned with its natural size, or says it cannot be shown', async () => {
    const unstub = stubBoxSize(600, 400);
    try {
      const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="16" height="8"/>';
      const opened = previews(({ id }) => ({ image: id === 1 ? [16, 8] : null }));
      const svgRun = (body: string) => runOf({ body: b64(body), headers: [['Content-Type', 'image/svg+xml']] });
      const { rerender } = render(<ResponseViewer run={svgRun(svg)} sending={false} />);
      await act(async () => {});
      expect([chosenView(), screen.getByRole('img', { name: 'Response image' }).className, document.querySelector('figcaption')?.textContent]).toEqual([
        'image',
        'drawn-page response-preview',
        '16 × 8 px',
      ]);
      expect((opened()[0] as { html: string }).html).toContain(`src="data:image/svg+xml;base64,${b64(svg)}"`);
      rerender(<ResponseViewer run={svgRun('<svg')} sending={false} />);
      await act(async () => {});
      expect(screen.getByText('This image could not be shown. Use Plain to see the raw body.').className).toBe('hint response-empty');
    } finally {
      unstub();
    }
  });

  it('highlights valid JSON and shows invalid JSON as it came', () => {
    act(() => useLayoutStore.getState().setIndent(2));
    const { rerender } = render(<ResponseViewer run={runOf({ body: b64('{"a":[1,true]}'), headers: [['Content-Type', 'application/json']] })} sending={false} />);
    const code = () => screen.getByLabelText('Response body');
    expect(Array.from(code().querySelectorAll('.code-line')).map((l) => l.textContent)).toEqual(['{', '  "a": [', '    1,', '    true', '  ]', '}']);
    expect(Array.from(code().querySelectorAll('[data-token]')).map((t) => `${t.getAttribute('data-token')}:${t.textContent}`)).toEqual([
      'punct:{',
      'key:"a"',
      'punct::',
      'punct:[',
      'number:1',
      'punct:,',
      'literal:true',
      'punct:]',
      'punct:}',
    ]);
    rerender(<ResponseViewer run={runOf({ body: b64('{"id":{{userId}}}'), headers: [['Content-Type', 'application/json']] })} sending={false} />);
    expect(code().textContent).toBe('{"id":{{userId}}}');
    fireEvent.click(screen.getByRole('radio', { name: 'Plain' }));
    expect(code().querySelectorAll('[data-token]')).toHaveLength(0);
  });

  it('shows the sections of a failed run and the request as sent', () => {
    render(<ResponseViewer run={{ ...runOf({ response: false, error: 'connection refused' }), testScriptError: 'boom' }} sending={false} />);
    expect(screen.getAllByRole('alert').map((a) => a.textContent)).toEqual(['Request failed: connection refused', 'Post-response script error: boom']);
    expect(screen.queryByLabelText('Status')).toBeNull();
    fireEvent.click(sectionTab('Console (1)'));
    expect(within(screen.getByRole('list', { name: 'Console output' })).getByRole('listitem').className).toBe('console-log');
    fireEvent.click(sectionTab('Request'));
    expect(screen.getByLabelText('Sent request').textContent).toBe('GET http://127.0.0.1:1/p?a=1&b="2"Accept: */*');
  });

  it('saves an example named after the status and tells which values were masked', async () => {
    const answers = [{ example: {}, maskedPaths: ['headers.Set-Cookie', 'request.headers.Authorization'] }, { example: {}, maskedPaths: [] }];
    let saved = 0;
    shell = installFakeShell({ save_example: () => answers.shift() ?? failWith({ code: 'store', message: 'disk full' }) });
    render(<ResponseViewer run={runOf({ status: 404, statusText: 'Not Found' })} sending={false} projectId="p1" requestId="r1" onExampleSaved={() => ++saved} />);
    expect(screen.getByLabelText('Status').getAttribute('data-status-class')).toBe('4xx');
    expect([screen.getByLabelText('Time').textContent, screen.getByLabelText('Size').textContent]).toEqual(['12 ms', '1.5 KB']);

    const saveAs = async (name?: string) => {
      fireEvent.click(screen.getByRole('button', { name: 'Save as example' }));
      const input = screen.getByRole('textbox', { name: 'Example name' }) as HTMLInputElement;
      expect(document.activeElement).toBe(input);
      if (name !== undefined) fireEvent.change(input, { target: { value: name } });
      await act(async () => fireEvent.submit(screen.getByRole('form', { name: 'Save as example' })));
      return input.value;
    };
    expect(await saveAs()).toBe('404 Not Found');
    expect(screen.getByText(/^Masked before saving:/).textContent).toBe('Masked before saving: headers.Set-Cookie, request.headers.Authorization');
    await saveAs('  mine  ');
    expect(screen.queryByText(/^Masked before saving:/)).toBeNull();
    expect(shell.calls.map((c) => (c.args as { name: string }).name)).toEqual(['404 Not Found', 'mine']);
    await saveAs();
    expect(screen.getByRole('alert').textContent).toBe('disk full');
    expect(saved).toBe(2);
  });

  it('offers no example saving read-only or before a run', () => {
    const { rerender } = render(<ResponseViewer run={null} sending={false} />);
    expect(screen.getByText('Send the request to see the response.')).toBeTruthy();
    rerender(<ResponseViewer run={runOf({})} sending={false} projectId="p1" requestId="r1" onExampleSaved={() => {}} readOnly />);
    expect(screen.queryByRole('button', { name: 'Save as example' })).toBeNull();
    rerender(<ResponseViewer run={runOf({})} sending />);
    expect(screen.getByText('Sending…')).toBeTruthy();
  });
});

describe('the code view', () => {
  it('draws a long text only around what is in view, with every line counted', () => {
    const count = DRAW_ALL_LINES * 4;
    const text = Array.from({ length: count }, (_, i) => `line ${i}`).join('\n');
    render(<CodeView label="Response body" lines={textLines(text, false)} />);
    const view = screen.getByLabelText('Response body');
    const drawn = view.querySelectorAll('.code-line');
    expect(view.getAttribute('data-lines')).toBe(String(count));
    expect(drawn.length).toBeGreaterThan(0);
    expect(drawn.length).toBeLessThan(200);
    expect(drawn[0]!.textContent).toBe('line 0');
  });

  it('prints a long JSON response only where it is in view, as the printer would', () => {
    const body = JSON.stringify(Array.from({ length: DRAW_ALL_LINES }, (_, i) => ({ id: i, tags: ['a'] })));
    act(() => useLayoutStore.getState().setIndent(4));
    render(<ResponseViewer run={runOf({ body: b64(body), headers: [['Content-Type', 'application/json']] })} sending={false} />);
    const view = screen.getByLabelText('Response body');
    const printed = (printJson(body, false, 4) as { text: string }).text.split('\n');
    const drawn = Array.from(view.querySelectorAll('.code-line')).map((l) => l.textContent);
    expect([view.getAttribute('data-lines'), drawn.length < 200, drawn]).toEqual([String(printed.length), true, printed.slice(0, drawn.length)]);
    expect(view.querySelectorAll('.code-line')[2]!.querySelector('[data-token="key"]')?.textContent).toBe('"id"');
  });

  it('goes on with a long line in rows of its own, whole', () => {
    const long = 'x'.repeat(ROW_UNITS * 2) + 'tail';
    render(<CodeView label="Response body" lines={textLines(`first\n${long}\nlast`, false)} />);
    const rows = Array.from(screen.getByLabelText('Response body').querySelectorAll('.code-line'));
    expect(rows.map((r) => [r.textContent!.length, r.hasAttribute('data-wrap')])).toEqual([
      [5, false],
      [ROW_UNITS, false],
      [ROW_UNITS, true],
      [4, true],
      [4, false],
    ]);
    expect(rows.slice(1, 4).map((r) => r.textContent).join('')).toBe(long);
  });

  it('draws only the rows in view of a few lines that hold many characters', () => {
    // One line of 1 MiB: 1,049 rows, few enough to draw whole were they short.
    const lines = textLines('<div>'.repeat(1 << 18), false);
    render(<CodeView label="Response body" lines={lines} />);
    const view = screen.getByLabelText('Response body');
    const drawn = view.querySelectorAll('.code-line').length;
    expect([drawn > 0, drawn * ROW_UNITS <= DRAW_ALL_UNITS, view.querySelectorAll('.code-spacer').length]).toEqual([true, true, 2]);
  });

  it('goes on with a long printed JSON line in rows of its own too', () => {
    const blob = 'y'.repeat(ROW_UNITS * 2);
    act(() => useLayoutStore.getState().setIndent(2));
    render(<ResponseViewer run={runOf({ body: b64(JSON.stringify({ blob, n: 1 })), headers: [['Content-Type', 'application/json']] })} sending={false} />);
    const rows = Array.from(screen.getByLabelText('Response body').querySelectorAll('.code-line'));
    expect(rows.map((r) => r.hasAttribute('data-wrap'))).toEqual([false, false, true, true, false, false]);
    expect(rows.slice(1, 4).map((r) => r.textContent).join('')).toBe(`  "blob": "${blob}",`);
    expect(rows[2]!.querySelector('[data-token="string"]')?.textContent).toBe('y'.repeat(ROW_UNITS));
  });

  // Nested arrays around one object: 2 × depth + 3 printed lines.
  const deepJson = (depth: number) => `${'['.repeat(depth)}{"k":true}${']'.repeat(depth)}`;
  const jsonRun = (body: string) => runOf({ body: b64(body), headers: [['Content-Type', 'application/json']] });
  // A row as written blanks, drawn columns and the text after them.
  const indentOf = (row: Element) => {
    const text = row.textContent!;
    const drawn = row.querySelector<HTMLElement>('.code-indent');
    return { written: text.length - text.trimStart().length, drawn: drawn ? Number.parseFloat(drawn.style.width) : 0, text: text.trimStart() };
  };

  it('writes an indent out up to its limit and draws a deeper one, each line at its level', () => {
    act(() => useLayoutStore.getState().setIndent(2));
    const depth = WRITTEN_INDENT_UNITS; // the object's key stands 2 × (depth + 1) columns in
    render(<ResponseViewer run={jsonRun(deepJson(depth))} sending={false} />);
    const rows = Array.from(screen.getByLabelText('Response body').querySelectorAll('.code-line'));
    const printed = (printJson(deepJson(depth), false, 2) as { text: string }).text.split('\n');
    const expected = printed.map((line) => {
      const columns = line.length - line.trimStart().length;
      return columns <= WRITTEN_INDENT_UNITS ? { written: columns, drawn: 0, text: line.trimStart() } : { written: 0, drawn: columns, text: line.trimStart() };
    });
    expect(rows.map(indentOf)).toEqual(expected);
    // Drawn: every line more than WRITTEN_INDENT_UNITS / 2 levels in.
    expect(expected.filter((e) => e.drawn > 0)).toHaveLength(2 * (depth - WRITTEN_INDENT_UNITS / 2) + 1);
    // Lines within the limit are the printer's text exactly.
    expect(rows.slice(0, 10).map((r) => r.textContent)).toEqual(printed.slice(0, 10));
    expect(rows[depth + 1]!.querySelector('[data-token="key"]')?.textContent).toBe('"k"');
  });

  it('shows JSON nested 300,000 deep one row a line, its deepest line drawn at the widest offset', async () => {
    act(() => useLayoutStore.getState().setIndent(4));
    const depth = 300_000;
    render(<ResponseViewer run={jsonRun(deepJson(depth))} sending={false} />);
    const view = screen.getByLabelText('Response body');
    const count = 2 * depth + 3;
    expect(view.getAttribute('data-lines')).toBe(String(count));
    // Every line one row: the spacers and the rows drawn make up the lines.
    const height = () =>
      Array.from(view.querySelectorAll<HTMLElement>('.code-spacer')).reduce((px, s) => px + Number.parseFloat(s.style.height), 0) +
      view.querySelectorAll('.code-line').length * LINE_HEIGHT_PX;
    expect(height()).toBe(count * LINE_HEIGHT_PX);

    Object.defineProperty(view, 'clientHeight', { value: 400, configurable: true });
    Object.defineProperty(view, 'scrollTop', { value: (depth - 5) * LINE_HEIGHT_PX, configurable: true });
    fireEvent.scroll(view);
    await act(async () => new Promise((r) => requestAnimationFrame(() => r(undefined))));
    const rows = Array.from(view.querySelectorAll('.code-line'));
    expect(rows.some((r) => r.hasAttribute('data-wrap'))).toBe(false);
    expect(height()).toBe(count * LINE_HEIGHT_PX);
    const shown = rows.map(indentOf);
    const deepest = shown.findIndex((r) => r.text === '"k": true');
    expect(shown.slice(deepest - 2, deepest + 3).map((r) => r.text)).toEqual(['[', '{', '"k": true', '}', ']']);
    expect(shown.every((r) => r.written === 0 && r.drawn > WRITTEN_INDENT_UNITS)).toBe(true);
    expect(shown[deepest]!.drawn).toBe(MAX_INDENT_UNITS);
    // Deeper lines stand further in.
    const drawn = shown.map((r) => r.drawn);
    expect(drawn.slice(0, deepest + 1)).toEqual([...drawn.slice(0, deepest + 1)].sort((a, b) => a - b));
    expect(new Set(drawn.slice(0, deepest + 1)).size).toBe(deepest + 1);
  });

  it('shows a body past the JSON view’s budget as in Plain, with a notice', () => {
    act(() => useLayoutStore.getState().setIndent(2));
    // One line past the budget.
    const depth = (JSON_VIEW_MAX_LINES + 2) / 2;
    const body = '['.repeat(depth) + ']'.repeat(depth);
    render(<ResponseViewer run={jsonRun(body)} sending={false} />);
    expect(chosenView()).toBe('json');
    expect(screen.getByRole('status').textContent).toBe(JSON_TOO_LARGE_NOTICE);
    const view = screen.getByLabelText('Response body');
    expect([view.getAttribute('data-lines'), view.querySelectorAll('[data-token]').length]).toEqual(['1', 0]);
    expect(view.querySelector('.code-line')!.textContent).toBe('['.repeat(ROW_UNITS));
    fireEvent.click(screen.getByRole('radio', { name: 'Plain' }));
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('keeps an empty text as one empty line', () => {
    render(<CodeView label="Response body" lines={textLines('', true)} />);
    expect(Array.from(screen.getByLabelText('Response body').querySelectorAll('.code-line')).map((l) => l.textContent)).toEqual(['']);
  });
});

describe('the examples list', () => {
  const example = (id: string, status: number): Example => ({
    id,
    name: `Example ${id}`,
    request: { method: 'GET', url: '', headers: [], body: { mode: 'none' } },
    status,
    headers: [],
    body: `body of ${id}`,
    savedAt: '2025-01-02T03:04:05Z',
  });

  function List({ initial }: { initial: Example[] }) {
    const [examples, setExamples] = useState(initial);
    return <ExamplesList examples={examples} onDelete={(id) => setExamples(examples.filter((e) => e.id !== id))} />;
  }

  it('opens one example at a time, and shows the empty text after the last is deleted', () => {
    render(<List initial={[example('a', 200), example('b', 500)]} />);
    const open = (name: string) => fireEvent.click(screen.getByRole('button', { name }));
    open('Example a');
    open('Example b');
    expect(Array.from(document.querySelectorAll('.example-body')).map((b) => b.textContent)).toEqual(['body of b']);
    expect(screen.getByRole('button', { name: 'Example b' }).getAttribute('aria-expanded')).toBe('true');
    expect(Array.from(document.querySelectorAll('.example-status')).map((s) => s.getAttribute('data-status-class'))).toEqual(['2xx', '5xx']);
    expect(document.querySelector('time')!.getAttribute('datetime')).toBe('2025-01-02T03:04:05Z');
    for (const id of ['a', 'b']) {
      fireEvent.click(screen.getByRole('button', { name: `Delete example Example ${id}` }));
      fireEvent.click(screen.getByRole('button', { name: `Confirm delete of example Example ${id}` }));
    }
    expect(screen.getByText('No examples yet. Send the request and use “Save as example”.')).toBeTruthy();
  });
});
