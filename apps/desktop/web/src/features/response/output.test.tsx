import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { ConsoleLine, RequestRun, TestResult } from '../../model';
import { ResponseViewer } from '.';
import { ROW_UNITS } from './CodeView';
import { OUTPUT_ROW_PX, WHOLE_ENTRY_ROWS } from './OutputList';
import { consoleEntries, testEntries } from './outputEntries';
import { rowStarts } from './wrapRows';

function runWith(tests: TestResult[], console: ConsoleLine[]): RequestRun {
  return {
    requestId: 'r1',
    requestName: 'Get',
    prepared: { method: 'GET', url: 'http://127.0.0.1:1/', headers: [], body: { mode: 'none' } },
    response: { status: 200, statusText: 'OK', headers: [], body: '', timeMs: 1, sizeBytes: 0 },
    error: null,
    tests,
    console,
    preScriptError: null,
    testScriptError: null,
  };
}

const rowsOf = (text: string, columns: number) => {
  const starts = [0, ...rowStarts(text, columns)];
  return starts.map((at, i) => text.slice(at, starts[i + 1] ?? text.length));
};

describe('rows of a text', () => {
  it('cuts at line feeds, and a long line after its last blank or at the width', () => {
    const cases: [string, number, string[]][] = [
      ['short', 10, ['short']],
      ['exactly10!', 10, ['exactly10!']],
      ['a\nb\n\nc', 10, ['a\n', 'b\n', '\n', 'c']],
      ['ends with a feed\n', 20, ['ends with a feed\n']],
      ['two feeds\n\n', 20, ['two feeds\n', '\n']],
      ['the quick brown fox jumps', 10, ['the quick ', 'brown fox ', 'jumps']],
      // A blank that would leave the row less than half full is not used.
      ['ab cdefghijklmnop', 10, ['ab cdefghi', 'jklmnop']],
      ['xxxxxxxxxxxxxxxxxxxxxxx', 10, ['xxxxxxxxxx', 'xxxxxxxxxx', 'xxx']],
      ['xxxxxxxxx😀yy', 10, ['xxxxxxxxx', '😀yy']],
      ['😀😀😀', 1, ['😀', '😀', '😀']],
      ['', 10, ['']],
    ];
    for (const [text, columns, rows] of cases) expect([text, columns, rowsOf(text, columns)]).toEqual([text, columns, rows]);
  });
});

describe('the test and console lists', () => {
  const tests: TestResult[] = [
    { name: 'status', passed: true, error: null },
    { name: 'body', passed: false, error: 'expected 1 to equal 2' },
    { name: 'empty error', passed: false, error: '' },
    { name: 'two\nlines', passed: false, error: 'and\nmore' },
  ];
  const lines: ConsoleLine[] = [
    { level: 'log', message: 'hello' },
    { level: 'warn', message: '' },
    { level: 'error', message: '{\n  "a": 1\n}' },
  ];

  it('reads each entry as the short lists did, and tells its length without building it', () => {
    const t = testEntries(tests);
    const c = consoleEntries(lines);
    const read = (entries: typeof t) => Array.from({ length: entries.count }, (_, i) => [entries.className(i), entries.text(i), entries.lineLength(i)]);
    expect(read(t)).toEqual([
      ['pass', 'PASS status', 11],
      ['fail', 'FAIL body — expected 1 to equal 2', 33],
      ['fail', 'FAIL empty error', 16],
      ['fail', 'FAIL two\nlines — and\nmore', -1],
    ]);
    expect(read(c)).toEqual([
      ['console-log', '[log] hello', 11],
      ['console-warn', '[warn] ', 7],
      ['console-error', '[error] {\n  "a": 1\n}', -1],
    ]);
  });

  it('draws the entries of a short list whole, with their places in it', () => {
    render(<ResponseViewer run={runWith(tests, lines)} sending={false} />);
    const list = screen.getByRole('list', { name: 'Test results' });
    expect(within(list).getAllByRole('listitem').map((li) => [li.className, li.textContent, li.getAttribute('aria-posinset'), li.getAttribute('aria-setsize')])).toEqual([
      ['pass', 'PASS status', '1', '4'],
      ['fail', 'FAIL body — expected 1 to equal 2', '2', '4'],
      ['fail', 'FAIL empty error', '3', '4'],
      ['fail', 'FAIL two\nlines — and\nmore', '4', '4'],
    ]);
    expect(list.tabIndex).toBe(0);
    fireEvent.click(within(screen.getByRole('tablist', { name: 'Response sections' })).getByRole('tab', { name: 'Console (3)' }));
    const console = screen.getByRole('list', { name: 'Console output' });
    expect(console.tagName).toBe('OL');
    expect(within(console).getAllByRole('listitem').map((li) => [li.className, li.textContent])).toEqual([
      ['console-log', '[log] hello'],
      ['console-warn', '[warn] '],
      ['console-error', '[error] {\n  "a": 1\n}'],
    ]);
  });

  // Spacers and drawn rows together: the list's whole height in rows.
  const height = (list: HTMLElement) =>
    Array.from(list.children as HTMLCollectionOf<HTMLElement>).reduce((px, li) => {
      if (li.getAttribute('aria-hidden') === 'true') return px + parseFloat(li.style.height);
      return px + (li.querySelectorAll('br').length + (li.textContent!.replace(/\n$/, '').match(/\n/g)?.length ?? 0) + 1) * OUTPUT_ROW_PX;
    }, 0);

  it('draws 200,000 entries only around the view, each where its place says', async () => {
    const count = 200_000;
    const many = Array.from({ length: count }, (_, i): ConsoleLine => ({ level: i % 7 === 0 ? 'warn' : 'log', message: i === 5 ? 'x'.repeat(ROW_UNITS * 2) : `line ${i}` }));
    const tested = Array.from({ length: count }, (_, i): TestResult => ({ name: `item ${i}`, passed: i % 2 === 0, error: i % 2 === 0 ? null : 'no' }));
    render(<ResponseViewer run={runWith(tested, many)} sending={false} />);
    expect(within(screen.getByRole('tablist', { name: 'Response sections' })).getByRole('tab', { name: /^Tests/ }).textContent).toBe('Tests (100000/200000)');
    fireEvent.click(within(screen.getByRole('tablist', { name: 'Response sections' })).getByRole('tab', { name: 'Console (200000)' }));
    const list = screen.getByRole('list', { name: 'Console output' });
    const drawn = () => within(list).getAllByRole('listitem');
    expect(drawn().length).toBeLessThan(200);
    expect(drawn().slice(4, 7).map((li) => [li.getAttribute('aria-posinset'), li.textContent!.length, li.querySelectorAll('br').length])).toEqual([
      ['5', 12, 0],
      ['6', 6 + ROW_UNITS * 2, 2],
      ['7', 12, 0],
    ]);
    // Entry 6 takes three rows: 200,002 in all.
    expect(height(list)).toBe((count + 2) * OUTPUT_ROW_PX);

    Object.defineProperty(list, 'clientHeight', { value: 400, configurable: true });
    Object.defineProperty(list, 'scrollTop', { value: (150_003 + 2) * OUTPUT_ROW_PX, configurable: true });
    fireEvent.scroll(list);
    await act(async () => new Promise((r) => requestAnimationFrame(() => r(undefined))));
    const shown = drawn().map((li) => [Number(li.getAttribute('aria-posinset')), li.className, li.textContent]);
    expect(shown.length).toBeLessThan(200);
    expect(shown.find(([at]) => at === 150_004)).toEqual([150_004, 'console-warn', '[warn] line 150003']);
    expect(shown.find(([at]) => at === 150_005)).toEqual([150_005, 'console-log', '[log] line 150004']);
    expect(height(list)).toBe((count + 2) * OUTPUT_ROW_PX);
  });

  it('draws only the rows in view of an entry of very many rows', async () => {
    const rows = WHOLE_ENTRY_ROWS * 5;
    const message = Array.from({ length: rows }, (_, i) => `row ${i}`).join('\n');
    render(<ResponseViewer run={runWith([], [{ level: 'log', message: 'before' }, { level: 'log', message }])} sending={false} />);
    fireEvent.click(within(screen.getByRole('tablist', { name: 'Response sections' })).getByRole('tab', { name: 'Console (2)' }));
    const list = screen.getByRole('list', { name: 'Console output' });
    const big = () => within(list).getAllByRole('listitem').find((li) => li.getAttribute('aria-posinset') === '2')!;
    expect(big().textContent!.split('\n').length).toBeLessThan(100);
    expect(big().textContent!.startsWith('[log] row 0\nrow 1\n')).toBe(true);
    expect(height(list) + parseFloat(big().style.paddingBottom)).toBe((rows + 1) * OUTPUT_ROW_PX);

    Object.defineProperty(list, 'clientHeight', { value: 400, configurable: true });
    Object.defineProperty(list, 'scrollTop', { value: 501 * OUTPUT_ROW_PX, configurable: true });
    fireEvent.scroll(list);
    await act(async () => new Promise((r) => requestAnimationFrame(() => r(undefined))));
    const text = big().textContent!;
    expect(text.split('\n').length).toBeLessThan(100);
    expect(text).toContain('\nrow 500\n');
    expect(text).not.toContain('row 0\n');
    const padding = parseFloat(big().style.paddingTop) + parseFloat(big().style.paddingBottom);
    expect(height(list) + padding).toBe((rows + 1) * OUTPUT_ROW_PX);
  });
});
