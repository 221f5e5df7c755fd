import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { MESSAGE_SHOWN } from '../../platform';
import type { Example, HeaderPair, PreparedRequest, RequestRun } from '../../model';
import { ExamplesList, ResponseViewer } from '.';
import { ROW_UNITS } from './CodeView';
import { HEADER_ROW_PX } from './HeadersTable';
import { CUT_NOTES, LONG_TEXT_SHOWN } from './CutNote';

function runWith(headers: HeaderPair[], prepared: Partial<PreparedRequest> = {}): RequestRun {
  return {
    requestId: 'r1',
    requestName: 'Get',
    prepared: { method: 'POST', url: 'http://127.0.0.1:1/', headers: [], body: { mode: 'none' }, ...prepared },
    response: { status: 200, statusText: 'OK', headers, body: '', timeMs: 1, sizeBytes: 0 },
    error: null,
    tests: [],
    console: [],
    preScriptError: null,
    testScriptError: null,
  };
}

const show = (section: string) => fireEvent.click(within(screen.getByRole('tablist', { name: 'Response sections' })).getByRole('tab', { name: section }));

// Nothing lays out here: a row is as high as its style says, a spacer's
// cell too.
const drawnRows = (table: HTMLElement) => Array.from(table.querySelectorAll<HTMLTableRowElement>('tbody > tr:not([aria-hidden])'));
const height = (table: HTMLElement) =>
  Array.from(table.querySelectorAll<HTMLTableRowElement>('tbody > tr')).reduce(
    (px, tr) => px + parseFloat((tr.getAttribute('aria-hidden') ? tr.cells[0]!.style.height : tr.style.height) || '0'),
    0,
  );
const scrollTo = async (table: HTMLElement, top: number) => {
  const box = table.parentElement!;
  Object.defineProperty(box, 'clientHeight', { value: 400, configurable: true });
  Object.defineProperty(box, 'scrollTop', { value: top, configurable: true });
  fireEvent.scroll(box);
  await act(async () => new Promise((r) => requestAnimationFrame(() => r(undefined))));
};

describe('the headers section', () => {
  it('draws 20,000 headers only around the view, in answer order, each name a row header cell beside its value', async () => {
    const count = 20_000;
    // The fourth header's value takes three rows of its column.
    const headers = Array.from({ length: count }, (_, i): HeaderPair => ['h', i === 3 ? 'v'.repeat(ROW_UNITS * 2) : String(i)]);
    render(<ResponseViewer run={runWith(headers)} sending={false} />);
    show('Headers');
    const table = screen.getByRole('table', { name: 'Response headers' });
    expect([table.className, table.getAttribute('aria-rowcount')]).toEqual(['response-headers', String(count)]);
    const row = (tr: HTMLTableRowElement) => [Number(tr.getAttribute('aria-rowindex')), tr.cells[0]!.tagName, tr.cells[0]!.getAttribute('scope'), tr.cells[0]!.textContent, tr.cells[1]!.textContent!.length];
    expect(drawnRows(table).length).toBeLessThan(200);
    expect(drawnRows(table).slice(2, 5).map(row)).toEqual([
      [3, 'TH', 'row', 'h', 1],
      [4, 'TH', 'row', 'h', ROW_UNITS * 2],
      [5, 'TH', 'row', 'h', 1],
    ]);
    expect(drawnRows(table)[3]!.cells[1]!.querySelectorAll('br')).toHaveLength(2);
    expect(height(table)).toBe((count + 2) * HEADER_ROW_PX);

    await scrollTo(table, (15_000 + 2) * HEADER_ROW_PX);
    const shown = drawnRows(table).map((tr) => [Number(tr.getAttribute('aria-rowindex')), tr.cells[1]!.textContent]);
    expect(shown.length).toBeLessThan(200);
    expect(shown.find(([at]) => at === 15_001)).toEqual([15_001, '15000']);
    expect(height(table)).toBe((count + 2) * HEADER_ROW_PX);
  });

  it('draws only the rows in view of a header of very many rows', async () => {
    const rows = 1000;
    render(<ResponseViewer run={runWith([['a', '1'], ['long', Array.from({ length: rows }, (_, i) => `row ${i}`).join('\n')]])} sending={false} />);
    show('Headers');
    const table = screen.getByRole('table', { name: 'Response headers' });
    const long = () => table.querySelector<HTMLTableRowElement>('tr[aria-rowindex="2"]')!;
    const value = () => long().cells[1]!;
    expect(value().textContent!.split('\n').length).toBeLessThan(100);
    expect(long().style.height).toBe(`${rows * HEADER_ROW_PX}px`);
    await scrollTo(table, 501 * HEADER_ROW_PX);
    expect(value().textContent).toContain('\nrow 500\n');
    expect(value().textContent).not.toContain('row 0\n');
    expect(value().textContent!.split('\n').length).toBeLessThan(100);
    // The view is scrolled 501 rows down, past the first header's row and
    // 500 of this one's: with the rows above those drawn standing as
    // padding, the value's row 500 stands at its top. The name's one row,
    // above those drawn, is padding alone.
    const drawn = value().textContent!.split('\n');
    expect(parseFloat(value().style.paddingTop) + drawn.indexOf('row 500') * HEADER_ROW_PX).toBe(500 * HEADER_ROW_PX);
    expect([long().cells[0]!.style.paddingTop, long().cells[0]!.textContent]).toEqual([`${HEADER_ROW_PX}px`, '']);
  });
});

describe('the request as sent', () => {
  it('shows the start of a long address, headers and body, says so, and copies each whole', async () => {
    const url = `http://127.0.0.1:1/?q=${'u'.repeat(LONG_TEXT_SHOWN)}`;
    const headers = Array.from({ length: 2000 }, (_, i): HeaderPair => [`X-${i}`, 'value']);
    const body = 'b'.repeat(LONG_TEXT_SHOWN * 4);
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    render(<ResponseViewer run={runWith([], { url, headers, body: { mode: 'bytes', value: { content: btoa(body), contentType: 'text/plain' } } })} sending={false} />);
    show('Request');
    const sent = screen.getByLabelText('Sent request');
    const [headersShown, bodyShown] = Array.from(sent.querySelectorAll('pre'), (pre) => pre.textContent!);
    const lines = headers.map(([name, value]) => `${name}: ${value}`).join('\n');
    expect([sent.querySelector('p:not(.hint)')!.textContent, headersShown, bodyShown]).toEqual([
      `POST ${url.slice(0, LONG_TEXT_SHOWN)}`,
      // Whole lines, as many as fit.
      lines.slice(0, lines.lastIndexOf('\n', LONG_TEXT_SHOWN)),
      body.slice(0, LONG_TEXT_SHOWN),
    ]);
    expect(Array.from(sent.querySelectorAll('.cut-note'), (note) => note.firstChild!.textContent)).toEqual([CUT_NOTES.address.note, CUT_NOTES.headers.note, CUT_NOTES.body.note]);
    for (const part of ['address', 'headers', 'body'] as const) {
      await act(async () => fireEvent.click(within(sent).getByRole('button', { name: CUT_NOTES[part].copy })));
    }
    expect(writeText.mock.calls).toEqual([[url], [lines], [body]]);
    expect(within(sent).getAllByRole('status').map((s) => s.textContent)).toEqual([' Copied', ' Copied', ' Copied']);
  });

  it('shows a short request whole, with no note', () => {
    render(<ResponseViewer run={runWith([], { headers: [['Accept', '*/*']], body: { mode: 'form', value: [['a', '1']] } })} sending={false} />);
    show('Request');
    const sent = screen.getByLabelText('Sent request');
    expect([sent.textContent, sent.querySelectorAll('.cut-note').length]).toEqual(['POST http://127.0.0.1:1/Accept: */*a=1', 0]);
  });
});

describe('an example opened', () => {
  it('shows the start of a long body, says so, and copies it whole', async () => {
    const body = `${'line of an example\n'.repeat(5000)}end`;
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const example: Example = { id: 'e1', name: 'Big', request: { method: 'GET', url: '', headers: [], body: { mode: 'none' } }, status: 200, headers: [], body, savedAt: '2024-05-01T12:00:00Z' };
    render(<ExamplesList examples={[example]} />);
    fireEvent.click(screen.getByRole('button', { name: 'Big' }));
    const shown = document.querySelector('.example-body')!;
    const note = shown.querySelector('.cut-note')!;
    expect(note.firstChild!.textContent).toBe(CUT_NOTES.body.note);
    const text = shown.textContent!.slice(note.textContent!.length);
    expect([text.length <= LONG_TEXT_SHOWN, body.startsWith(`${text}\n`)]).toEqual([true, true]);
    await act(async () => fireEvent.click(within(note as HTMLElement).getByRole('button', { name: CUT_NOTES.body.copy })));
    expect(writeText.mock.calls).toEqual([[body]]);
  });
});

describe('a run’s errors', () => {
  it('show as far as a message is shown, with an ellipsis', () => {
    const long = 'e'.repeat(5 << 20);
    render(<ResponseViewer run={{ ...runWith([]), error: `invalid URL \`${long}\``, preScriptError: long, testScriptError: 'short' }} sending={false} />);
    const cut = `${long.slice(0, MESSAGE_SHOWN)}…`;
    expect(screen.getAllByRole('alert').map((a) => a.textContent)).toEqual([
      `Request failed: ${`invalid URL \`${long}`.slice(0, MESSAGE_SHOWN)}…`,
      `Pre-request script error: ${cut}`,
      'Post-response script error: short',
    ]);
  });
});
