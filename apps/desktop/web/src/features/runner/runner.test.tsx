import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { failWith, installFakeShell } from '../../test/fakeShell';
import type { FakeShell } from '../../test/fakeShell';
import { folderNamed, projectOf, requestNamed } from '../../test/documents';
import type { Project, RequestRun, RunEvent, RunOptions, TestResult } from '../../model';
import { useProjectsStore, useTabsStore } from '../../state';
import { RunnerView } from '.';
import { RESULT_LINE_CHARS, ResultLines, RESULT_LINE_PX } from './ResultLines';
import { appendResults, CHUNK_SIZE, EMPTY_RESULTS } from './results';
import { FLUSH_EVERY_MS } from './runnerTab';
import { DATA_FILE_TOO_LARGE, MAX_DATA_FILE_BYTES } from './runnable';
import type { ResultRecord } from './results';
import * as results from './results';

// Counts the lines drawn: a result line's text is made only when it draws.
vi.mock('./results', async (original) => {
  const actual = await original<typeof import('./results')>();
  return { ...actual, resultText: vi.fn(actual.resultText) };
});
const drawnTexts = vi.mocked(results.resultText);

let shell: FakeShell | undefined;
afterEach(() => {
  shell?.uninstall();
  shell = undefined;
});

// Events are taken in a frame at most every FLUSH_EVERY_MS.
const frames = () => act(async () => new Promise((r) => setTimeout(r, FLUSH_EVERY_MS + 40)));

const PROJECT = projectOf([], 'p1', 'Shop');
PROJECT.items = [requestNamed('Health', 'r1'), folderNamed('Auth', [requestNamed('Login', 'r2', 'post'), folderNamed('Admin', [requestNamed('Ban', 'r3', 'DELETE')], 'f2')], 'f1')];

function runOf(requestId: string, over: Partial<RequestRun> = {}): RequestRun {
  return {
    requestId,
    requestName: requestId === 'r1' ? 'Health' : 'Login',
    prepared: { method: 'GET', url: 'http://127.0.0.1:1/health', headers: [], body: { mode: 'none' } },
    response: { status: 200, statusText: 'OK', headers: [], body: '', timeMs: 3, sizeBytes: 0 },
    error: null,
    tests: [],
    console: [],
    preScriptError: null,
    testScriptError: null,
    ...over,
  };
}
const pass = (name: string): TestResult => ({ name, passed: true, error: null });
const fail = (name: string, error: string | null): TestResult => ({ name, passed: false, error });

interface Pending {
  finish: (value: unknown) => void;
}

// A core whose run_project answers only when the test says so.
function installCore(extra: Record<string, unknown> = {}) {
  const pending: Pending[] = [];
  shell = installFakeShell({
    run_project: () => new Promise((resolve) => pending.push({ finish: resolve })),
    ...extra,
  });
  return pending;
}

function openRunner(project: Project = PROJECT) {
  useProjectsStore.getState().add(project);
  useTabsStore.getState().openView({ kind: 'runner', projectId: project.id });
  return `runner:${project.id}`;
}

function renderRunner(project: Project = PROJECT, environmentId: string | null = null) {
  const tabKey = openRunner(project);
  return render(<RunnerView tabKey={tabKey} project={project} environmentId={environmentId} />);
}

const runCalls = () => shell!.calls.filter((c) => c.name === 'run_project').map((c) => c.args as { runId: string; projectId: string; environmentId: string | null; options: RunOptions });
const emit = (runId: string, event: RunEvent) => act(() => shell!.emit('run://event', { runId, event }));
const lines = () => within(screen.getByRole('list', { name: 'Run results' })).queryAllByRole('listitem').filter((li) => li.parentElement?.classList.contains('run-results'));

async function run() {
  fireEvent.click(screen.getByRole('button', { name: 'Run' }));
  await frames();
  return runCalls().at(-1)!;
}

describe('the run form', () => {
  // [iterations text, delay text, iterations sent, delay sent]
  const cases: [string, string, number, number][] = [
    ['3.7', '0', 3, 0],
    ['abc', '-5', 1, 0],
    ['0', '12abc', 1, 12],
    ['-2', '', 1, 0],
    ['', 'abc', 1, 0],
    [' +4', ' 250 ms', 4, 250],
    ['12abc', '-0', 12, 0],
  ];
  it.each(cases)('iterations %j and delay %j send %i and %i', async (iterations, delay, wantIterations, wantDelay) => {
    installCore();
    renderRunner();
    fireEvent.change(screen.getByLabelText('Iterations'), { target: { value: iterations } });
    fireEvent.change(screen.getByLabelText('Delay (ms)'), { target: { value: delay } });
    const call = await run();
    expect(call.options).toEqual({ requestIds: null, iterations: wantIterations, data: [], delayMs: wantDelay });
    expect(Object.is(call.options.delayMs, -0)).toBe(false);
  });

  it('lists the requests in document order with their folder paths, and sends the ticked ones in that order', async () => {
    installCore();
    renderRunner(PROJECT, 'env1');
    const boxes = screen.getAllByRole('checkbox');
    expect(boxes.map((b) => b.closest('label')!.textContent)).toEqual(['GET Health', 'post Auth / Login', 'DELETE Auth / Admin / Ban']);
    expect(boxes.every((b) => (b as HTMLInputElement).checked)).toBe(true);
    fireEvent.click(screen.getByLabelText('post Auth / Login'));
    fireEvent.click(screen.getByLabelText('post Auth / Login'));
    fireEvent.click(screen.getByLabelText('GET Health'));
    const call = await run();
    expect(call).toMatchObject({ projectId: 'p1', environmentId: 'env1', options: { requestIds: ['r2', 'r3'] } });
  });

  it('disables Run with no requests, with every request unticked, and while running', async () => {
    const pending = installCore();
    const empty = render(<RunnerView tabKey={openRunner(projectOf([], 'p0'))} project={projectOf([], 'p0')} environmentId={null} />);
    expect((screen.getByRole('button', { name: 'Run' }) as HTMLButtonElement).disabled).toBe(true);
    empty.unmount();
    renderRunner();
    for (const box of screen.getAllByRole('checkbox')) fireEvent.click(box);
    expect((screen.getByRole('button', { name: 'Run' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getAllByRole('checkbox')[0]!);
    const { runId } = await run();
    expect((screen.getByRole('button', { name: 'Running…' }) as HTMLButtonElement).disabled).toBe(true);
    await emit(runId, { type: 'finished', data: { totalRequests: 0, failedRequests: 0, totalTests: 0, failedTests: 0, durationMs: 0 } });
    pending[0]!.finish(null);
    await frames();
    expect((screen.getByRole('button', { name: 'Run' }) as HTMLButtonElement).disabled).toBe(false);
  });
});

describe('the data file', () => {
  // jsdom's files cannot be read as text; the engine's can.
  const file = (name: string, text: string) => ({ name, text: async () => text }) as unknown as File;
  const choose = async (f: File | null) => {
    fireEvent.change(screen.getByLabelText('Data file'), { target: { files: f ? [f] : [] } });
    await frames();
  };

  it('reads .json in any case as JSON and anything else as CSV, and sets the iterations to the rows (at least 1)', async () => {
    const rows = (n: number) => Array.from({ length: n }, (_, i) => ({ n: String(i) }));
    const seen: string[] = [];
    installCore({
      parse_run_data: ({ content, format }: { content: string; format: string }) => (seen.push(`${format}:${content}`), rows(Number(content))),
    });
    renderRunner();
    await choose(file('DATA.JSON', '10'));
    expect((screen.getByLabelText('Iterations') as HTMLInputElement).value).toBe('10');
    expect(screen.getByText('10 data rows')).not.toBeNull();
    await choose(file('rows.txt', '0'));
    expect((screen.getByLabelText('Iterations') as HTMLInputElement).value).toBe('1');
    expect(screen.queryByText(/data rows/)).toBeNull();
    await choose(file('rows.csv', '2'));
    expect(seen).toEqual(['json:10', 'csv:0', 'csv:2']);
    const call = await run();
    expect(call.options).toMatchObject({ iterations: 2, data: rows(2) });
  });

  it('names the file chosen beside its button, as the input’s description, also when the view is drawn again', async () => {
    installCore({ parse_run_data: () => [{ a: '1' }] });
    const view = renderRunner();
    const named = () => {
      const input = screen.getByLabelText('Data file');
      return [document.getElementById(input.getAttribute('aria-describedby') ?? '')?.textContent, input.closest('label')?.textContent];
    };
    expect(named()).toEqual(['No file', 'Choose…']);
    await choose(file('rows.csv', 'a\n1'));
    expect(named()).toEqual(['rows.csv', 'Choose…']);
    view.unmount();
    renderRunner();
    expect(named()).toEqual(['rows.csv', 'Choose…']);
  });

  it('shows a refused file’s message, empties the rows and leaves the iterations as they were', async () => {
    installCore({
      parse_run_data: ({ content }: { content: string }) =>
        content === 'bad' ? failWith({ code: 'data', message: 'a JSON data file must be an array of objects' }) : [{ a: '1' }, { a: '2' }],
    });
    renderRunner();
    await choose(file('good.csv', 'ok'));
    await choose(file('bad.json', 'bad'));
    expect(screen.getByRole('alert').textContent).toBe('a JSON data file must be an array of objects');
    expect((screen.getByLabelText('Iterations') as HTMLInputElement).value).toBe('2');
    expect((await run()).options.data).toEqual([]);
  });

  it('refuses a file past 16 MiB unread, and reads one of 16 MiB', async () => {
    const read: string[] = [];
    const sized = (name: string, size: number) => ({ name, size, text: async () => (read.push(name), '3') }) as unknown as File;
    installCore({ parse_run_data: () => [{ a: '1' }, { a: '2' }, { a: '3' }] });
    renderRunner();
    await choose(sized('at.csv', MAX_DATA_FILE_BYTES));
    expect(screen.getByText('3 data rows')).not.toBeNull();
    await choose(sized('past.csv', MAX_DATA_FILE_BYTES + 1));
    expect(screen.getByRole('alert').textContent).toBe(DATA_FILE_TOO_LARGE);
    expect(screen.queryByText(/data rows/)).toBeNull();
    expect([read, shell!.calls.filter((c) => c.name === 'parse_run_data').length]).toEqual([['at.csv'], 1]);
    expect((screen.getByLabelText('Iterations') as HTMLInputElement).value).toBe('3');
  });
});

describe('the run’s results', () => {
  it('draws a line per finished request with its outcome, errors and failed tests, then the summary', async () => {
    const pending = installCore();
    renderRunner();
    const { runId } = await run();
    await emit(runId, { type: 'iterationStarted', data: 0 });
    await frames();
    expect(screen.getByText('Iteration 1')).not.toBeNull();
    await emit(runId, { type: 'requestFinished', data: { iteration: 0, run: runOf('r1', { tests: [pass('up'), pass('fast')] }) } });
    await emit(runId, {
      type: 'requestFinished',
      data: {
        iteration: 0,
        run: runOf('r2', {
          prepared: { method: 'POST', url: 'http://127.0.0.1:1/login', headers: [], body: { mode: 'none' } },
          response: null,
          error: null,
          tests: [pass('a'), fail('has token', 'expected undefined to exist'), fail('no error text', null)],
          preScriptError: 'ReferenceError: x is not defined',
          testScriptError: 'TypeError: boom',
        }),
      },
    });
    await emit(runId, { type: 'iterationStarted', data: 1 });
    await emit(runId, { type: 'requestFinished', data: { iteration: 1, run: runOf('r1', { response: null, error: 'connection refused' }) } });
    await frames();
    expect(screen.getByText('Iteration 2')).not.toBeNull();
    expect(lines().map((li) => [li.className, li.querySelector('.run-result-line')!.textContent])).toEqual([
      ['pass', 'Iteration 1 · Health · GET http://127.0.0.1:1/health · 200 OK · 2/2 tests'],
      ['fail', 'Iteration 1 · Login · POST http://127.0.0.1:1/login · Error: no response · 1/3 tests'],
      ['fail', 'Iteration 2 · Health · GET http://127.0.0.1:1/health · Error: connection refused · 0/0 tests'],
    ]);
    const second = lines()[1]!;
    expect(Array.from(second.querySelectorAll('p')).map((p) => p.textContent)).toEqual([
      'Pre-request script error: ReferenceError: x is not defined',
      'Post-response script error: TypeError: boom',
    ]);
    expect(Array.from(second.querySelectorAll('.run-result-tests li')).map((li) => li.textContent)).toEqual([
      'has token — expected undefined to exist',
      'no error text — failed',
    ]);
    await emit(runId, { type: 'finished', data: { totalRequests: 3, failedRequests: 2, totalTests: 5, failedTests: 2, durationMs: 41 } });
    pending[0]!.finish({});
    await frames();
    expect(screen.getByLabelText('Run summary').textContent).toBe('3 requests, 2 failed · 5 tests, 2 failed · 41 ms');
    expect(screen.queryByText(/^Iteration \d+$/)).toBeNull();

    // The next run starts clean.
    await run();
    expect(lines()).toHaveLength(0);
    expect(screen.queryByLabelText('Run summary')).toBeNull();
  });

  it('draws only the lines whose records are new as events arrive', async () => {
    const pending = installCore();
    renderRunner();
    const { runId } = await run();
    for (const id of ['r1', 'r2']) await emit(runId, { type: 'requestFinished', data: { iteration: 0, run: runOf(id) } });
    await frames();
    expect(lines()).toHaveLength(2);
    drawnTexts.mockClear();
    await emit(runId, { type: 'iterationStarted', data: 1 });
    await emit(runId, { type: 'requestFinished', data: { iteration: 1, run: runOf('r1') } });
    await frames();
    expect(lines()).toHaveLength(3);
    expect(drawnTexts.mock.calls.map(([record]) => results.resultKey(record))).toEqual(['1:r1']);
    pending[0]!.finish({});
    await frames();
  });

  it('keeps the results that came before a failing command and shows its message', async () => {
    let answer: (v: unknown) => void = () => {};
    shell = installFakeShell({ run_project: () => new Promise((r) => (answer = r)).then(() => failWith({ code: 'notFound', message: 'project p1 not found' })) });
    renderRunner();
    const { runId } = await run();
    await emit(runId, { type: 'requestFinished', data: { iteration: 0, run: runOf('r1') } });
    answer(null);
    await frames();
    expect(screen.getByRole('alert').textContent).toBe('project p1 not found');
    expect(lines()).toHaveLength(1);
    expect((screen.getByRole('button', { name: 'Run' }) as HTMLButtonElement).disabled).toBe(false);
    expect(shell.listenerCount('run://event')).toBe(0);
  });

  it('shows only its own run’s events, with two runners of different projects running at once', async () => {
    installCore();
    const other = projectOf(['Ping'], 'p2', 'Other');
    renderRunner();
    const a = await run();
    render(<RunnerView tabKey={openRunner(other)} project={other} environmentId={null} />);
    fireEvent.click(screen.getAllByRole('button', { name: 'Run' })[0]!);
    await frames();
    const b = runCalls().at(-1)!;
    expect(b.projectId).toBe('p2');
    await emit(b.runId, { type: 'requestFinished', data: { iteration: 0, run: runOf('Ping', { requestName: 'Ping' }) } });
    await emit('someone-else', { type: 'requestFinished', data: { iteration: 0, run: runOf('r9') } });
    await emit(a.runId, { type: 'requestFinished', data: { iteration: 0, run: runOf('r1') } });
    await frames();
    const [first, second] = screen.getAllByRole('list', { name: 'Run results' });
    expect(first!.textContent).toContain('Health');
    expect(first!.textContent).not.toContain('Ping');
    expect(second!.textContent).toContain('Ping');
    expect(second!.textContent).not.toContain('Health');
  });

  it('goes on recording while its tab is not shown, and forgets the run when the tab closes', async () => {
    const pending = installCore();
    const tabKey = openRunner();
    const view = render(<RunnerView tabKey={tabKey} project={PROJECT} environmentId={null} />);
    fireEvent.change(screen.getByLabelText('Iterations'), { target: { value: '4' } });
    const { runId } = await run();
    await emit(runId, { type: 'requestFinished', data: { iteration: 0, run: runOf('r1') } });
    await frames();
    view.unmount();
    await emit(runId, { type: 'requestFinished', data: { iteration: 0, run: runOf('r2') } });
    await emit(runId, { type: 'finished', data: { totalRequests: 2, failedRequests: 0, totalTests: 0, failedTests: 0, durationMs: 5 } });
    pending[0]!.finish({});
    await frames();
    const again = render(<RunnerView tabKey={tabKey} project={PROJECT} environmentId={null} />);
    expect(lines()).toHaveLength(2);
    expect((screen.getByLabelText('Iterations') as HTMLInputElement).value).toBe('4');
    expect(screen.getByLabelText('Run summary')).not.toBeNull();
    again.unmount();

    act(() => useTabsStore.getState().close(tabKey));
    useTabsStore.getState().openView({ kind: 'runner', projectId: 'p1' });
    render(<RunnerView tabKey={tabKey} project={PROJECT} environmentId={null} />);
    expect(lines()).toHaveLength(0);
    expect((screen.getByLabelText('Iterations') as HTMLInputElement).value).toBe('1');
  });
});

describe('the results list', () => {
  it('leaves full chunks untouched as results are appended', () => {
    const record = (i: number): ResultRecord => ({ iteration: i, run: runOf('r1') });
    const batch = (from: number, n: number) => Array.from({ length: n }, (_, i) => record(from + i));
    const first = appendResults(EMPTY_RESULTS, batch(0, CHUNK_SIZE + 10));
    const second = appendResults(first, batch(CHUNK_SIZE + 10, 5));
    const third = appendResults(second, batch(CHUNK_SIZE + 15, CHUNK_SIZE));
    expect([first.length, second.length, third.length]).toEqual([CHUNK_SIZE + 10, CHUNK_SIZE + 15, 2 * CHUNK_SIZE + 15]);
    expect(third.chunks.map((c) => c.length)).toEqual([CHUNK_SIZE, CHUNK_SIZE, 15]);
    expect(second.chunks[0]).toBe(first.chunks[0]);
    expect(third.chunks[0]).toBe(first.chunks[0]);
    expect(first.chunks[1]).toHaveLength(10);
    expect(third.chunks.flat().map((r) => r.iteration)).toEqual(batch(0, 2 * CHUNK_SIZE + 15).map((r) => r.iteration));
  });
});

describe('a long list of results', () => {
  const many = (n: number) =>
    appendResults(
      EMPTY_RESULTS,
      Array.from({ length: n }, (_, i) => ({
        iteration: i,
        run: runOf('r1', i === 0 ? { tests: [fail('a', null), fail('b', 'no'), pass('c')], testScriptError: 'boom' } : {}),
      })),
    );
  const spacers = () => Array.from(document.querySelectorAll<HTMLElement>('.run-results-spacer')).map((el) => [el.style.height, el === el.parentElement!.firstElementChild]);
  const positions = () => lines().map((li) => Number(li.getAttribute('value')));

  it('draws only the lines in view and a margin, with spacers standing for the rest, and follows the scroll', async () => {
    // The first result takes four lines: its own, the script error, two failed tests.
    const results = many(300);
    const totalLines = 303;
    render(<ResultLines results={results} complete />);
    const drawnLines = positions().reduce((n, p) => n + (p === 1 ? 4 : 1), 0);
    expect(positions()[0]).toBe(1);
    expect(lines().length).toBeLessThan(100);
    expect(spacers()).toEqual([[`${(totalLines - drawnLines) * RESULT_LINE_PX}px`, false]]);
    expect(lines()[0]!.getAttribute('aria-setsize')).toBe('300');

    const list = screen.getByRole('list', { name: 'Run results' });
    Object.defineProperty(list, 'clientHeight', { value: 400, configurable: true });
    Object.defineProperty(list, 'scrollTop', { value: 4000, configurable: true });
    fireEvent.scroll(list);
    await frames();
    // 600 px of margin above 4000 px: lines from 170 on, which is result 168.
    expect(positions()[0]).toBe(168);
    expect(positions().at(-1)).toBe(167 + (4000 + 400 + 600) / RESULT_LINE_PX - 170);
    const [top, bottom] = spacers();
    expect(top).toEqual([`${170 * RESULT_LINE_PX}px`, true]);
    expect(bottom![0]).toBe(`${(totalLines - 250) * RESULT_LINE_PX}px`);
  });

  it('draws only the lines in view of a result of very many failed tests, and a long line as far as a line shows', async () => {
    const count = 100_000;
    const tests = Array.from({ length: count }, (_, i) => fail(`t${i}`, 'no'));
    const long = 'u'.repeat(RESULT_LINE_CHARS * 10);
    const record: ResultRecord = { iteration: 0, run: runOf('r1', { tests, preScriptError: long }) };
    render(<ResultLines results={appendResults(EMPTY_RESULTS, [record])} complete />);
    const failed = () => Array.from(document.querySelectorAll<HTMLElement>('.run-result-tests > li'), (li) => li.textContent);
    const box = () => document.querySelector<HTMLElement>('.run-result-tests')!;
    // Its own line and the script error, then the failed tests.
    const height = () => (2 + failed().length) * RESULT_LINE_PX + parseFloat(box().style.paddingTop || '0') + parseFloat(box().style.paddingBottom || '0');
    expect(failed().length).toBeLessThan(200);
    expect(failed()[0]).toBe('t0 — no');
    expect(height()).toBe((count + 2) * RESULT_LINE_PX);
    expect(document.querySelector('.run-results p')!.textContent).toBe(`Pre-request script error: ${long}`.slice(0, RESULT_LINE_CHARS) + '…');

    const list = screen.getByRole('list', { name: 'Run results' });
    Object.defineProperty(list, 'clientHeight', { value: 400, configurable: true });
    Object.defineProperty(list, 'scrollTop', { value: 50_000 * RESULT_LINE_PX, configurable: true });
    fireEvent.scroll(list);
    await frames();
    expect(failed().length).toBeLessThan(200);
    // Line 50,000 of the result is failed test 49,998.
    expect(failed()).toContain('t49998 — no');
    expect(failed()).not.toContain('t0 — no');
    expect(height()).toBe((count + 2) * RESULT_LINE_PX);
  });
});

describe('a project of many requests', () => {
  it('draws only the requests in view, and runs the ticked ones', async () => {
    const project = { ...projectOf([], 'p9', 'Many'), items: Array.from({ length: 100_000 }, (_, i) => requestNamed(`R ${i}`, `q${i}`)) };
    installCore();
    renderRunner(project);
    const boxes = () => screen.getAllByRole('checkbox');
    expect(boxes().length).toBeLessThan(200);
    fireEvent.click(boxes()[1]!);
    const call = await run();
    expect(call.options.requestIds).toHaveLength(99_999);
    expect(call.options.requestIds!.slice(0, 2)).toEqual(['q0', 'q2']);
  });
});
