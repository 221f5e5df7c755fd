import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { failWith, installFakeShell } from '../../test/fakeShell';
import type { AnswerTable, FakeShell } from '../../test/fakeShell';
import { projectOf } from '../../test/documents';
import type { RequestRun, RunSummary, Suite, SuiteRun, SuiteRunSummary } from '../../model';
import { isDirty, useTabsStore } from '../../state';
import { RunHistory } from './RunHistory';
import { RunView, WARNING_CHARS } from './RunView';
import { MESSAGE_SHOWN } from '../../platform';
import { TOOLTIP_CHARS } from '../../toolkit';
import { SuitesView } from './SuitesView';
import { countsText, detailsLine, durationText, emailWarning, nextRunText, notificationText, recipientsOf } from './texts';

let shell: FakeShell;
afterEach(() => {
  shell?.uninstall();
  vi.useRealTimers();
});

const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));
const minutesApart = (step: number, n = 4) => Array.from({ length: n }, (_, i) => new Date(Date.UTC(2026, 0, 1, 0, i * step)).toISOString());
const summary = (over: Partial<RunSummary> = {}): RunSummary => ({ totalRequests: 1, failedRequests: 0, totalTests: 2, failedTests: 1, durationMs: 10500, ...over });

const PROJECT = projectOf(['a', ['Folder', 'b'], 'c'], 'p', 'Shop');

function suite(id: string, over: Partial<Suite> = {}): Suite {
  return {
    id,
    workspaceId: 'w',
    projectId: 'p',
    version: 1,
    updatedBy: 'u',
    updatedAt: '',
    lastRun: null,
    nextRunAt: null,
    name: id.toUpperCase(),
    environmentId: null,
    requestIds: null,
    iterations: 1,
    data: [],
    delayMs: 0,
    schedule: null,
    enabled: true,
    recipients: [],
    notify: 'everyFailure',
    ...over,
  };
}

function requestRun(name: string, over: Partial<RequestRun> = {}): RequestRun {
  return {
    requestId: name,
    requestName: name,
    prepared: { method: 'GET', url: 'https://x.test', headers: [], body: { mode: 'none' } },
    response: { status: 200, statusText: 'OK', headers: [], body: '', timeMs: 3, sizeBytes: 0 },
    error: null,
    tests: [],
    console: [],
    preScriptError: null,
    testScriptError: null,
    ...over,
  };
}

function runSummary(id: string, over: Partial<SuiteRunSummary> = {}): SuiteRunSummary {
  return {
    id,
    suiteId: 's1',
    trigger: 'manual',
    triggeredBy: null,
    status: 'passed',
    scheduledFor: null,
    startedAt: '2026-01-01T10:00:00Z',
    finishedAt: '2026-01-01T10:00:02Z',
    summary: summary(),
    error: null,
    warnings: [],
    notification: null,
    notificationError: null,
    ...over,
  };
}

const run = (id: string, over: Partial<SuiteRun> = {}): SuiteRun => ({
  ...runSummary(id),
  workspaceId: 'w',
  projectId: 'p',
  projectVersion: 1,
  environmentName: null,
  results: [],
  ...over,
});

describe('the texts of suites and runs', () => {
  it.each<[number | null, string]>([
    [9999, '9999 ms'],
    [10000, '10 s'],
    [10500, '11 s'],
    [null, ''],
  ])('a duration of %s ms reads %j', (ms, text) => expect(durationText(ms)).toBe(text));

  it('writes counts, notifications, details and next runs', () => {
    expect([countsText(summary()), countsText(summary({ totalRequests: 2, totalTests: 1 })), countsText(null)]).toEqual([
      '1 request, 0 failed · 2 tests, 1 failed',
      '2 requests, 0 failed · 1 test, 1 failed',
      '',
    ]);
    expect(
      [['sent', null], ['failed', 'smtp down'], ['failed', null], ['disabled', null], ['throttled', null], ['notNeeded', null], [null, null]].map(([n, e]) =>
        notificationText(n as never, e ?? null),
      ),
    ).toEqual(['Email sent', 'Email failed: smtp down', 'Email failed', 'Email off (server not configured)', 'Daily email limit reached', '', '']);
    const envs = [{ id: 'e1', name: 'Dev' }];
    expect([
      detailsLine({ environmentId: null, requestIds: null, iterations: 1 }, envs),
      detailsLine({ environmentId: 'e1', requestIds: ['a'], iterations: 3 }, envs),
      detailsLine({ environmentId: 'gone', requestIds: ['a', 'b'], iterations: 2 }, envs),
    ]).toEqual(['No environment · All requests · 1 iteration', 'Dev · 1 request · 3 iterations', 'Unknown environment · 2 requests · 2 iterations']);
    const at = '2026-03-29T06:30:00Z';
    expect([
      nextRunText({ schedule: null, enabled: true, nextRunAt: at }),
      nextRunText({ schedule: '0 * * * *', enabled: false, nextRunAt: at }),
      nextRunText({ schedule: '0 * * * *', enabled: true, nextRunAt: null }),
    ]).toEqual(['Manual only', 'Paused', 'No upcoming run']);
  });

  // Berlin time in German conventions, whatever this computer's zone: an
  // hour apart in UTC either side of the change to summer time (01:00 UTC
  // on 29 March 2026) reads two hours apart, and the hour repeated at the
  // change back (01:00 UTC on 25 October) reads alike.
  it.each([
    ['2026-01-01T00:00:00Z', 'Next run Do., 01.01.2026, 01:00'],
    ['2026-03-29T00:30:00Z', 'Next run So., 29.03.2026, 01:30'],
    ['2026-03-29T01:30:00Z', 'Next run So., 29.03.2026, 03:30'],
    ['2026-10-25T00:30:00Z', 'Next run So., 25.10.2026, 02:30'],
    ['2026-10-25T01:30:00Z', 'Next run So., 25.10.2026, 02:30'],
    ['2026-12-18T23:05:00Z', 'Next run Sa., 19.12.2026, 00:05'],
  ])('writes the next run at %s as %j', (nextRunAt, text) => expect(nextRunText({ schedule: '0 * * * *', enabled: true, nextRunAt })).toBe(text));

  it.each<[string, string, string[], string | null]>([
    ['every 5 minutes', 'everyFailure', minutesApart(5), "Up to 288 emails a day while it keeps failing — consider 'Only when it starts failing and when it recovers'"],
    ['hourly: 24, no warning', 'everyFailure', minutesApart(60), null],
    ['every 5 minutes, only on change', 'onChange', minutesApart(5), null],
    ['no positive gap', 'everyFailure', [minutesApart(5)[0]!, minutesApart(5)[0]!], null],
  ])('e-mail warning: %s', (_, notify, times, warning) => expect(emailWarning(notify as never, times)).toBe(warning));

  it('splits recipients at commas, semicolons and line breaks', () => {
    expect(recipientsOf(' a@x.test , b@x.test;  c@x.test\n\n ')).toEqual(['a@x.test', 'b@x.test', 'c@x.test']);
  });
});

describe('the run view', () => {
  it('polls a running run every 5 s, tells when it ended, and stops polling when closed', async () => {
    vi.useFakeTimers();
    const answers: SuiteRun[] = [run('r', { status: 'running', summary: null, finishedAt: null }), run('r', { status: 'running' }), run('r', { status: 'running' })];
    shell = installFakeShell({ get_suite_run: () => answers.shift() ?? run('r', { status: 'passed' }) });
    const onFinished = vi.fn();
    const view = render(<RunView runId="r" revision={0} onFinished={onFinished} />);
    await act(async () => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByText('Running… this view reloads every 5 seconds.')).toBeTruthy();
    expect(view.container.querySelector('.suite-run-meta')?.textContent).toBe('No environment');
    const calls = () => shell.calls.filter((c) => c.name === 'get_suite_run').length;
    await act(async () => vi.advanceTimersByTimeAsync(4999));
    expect(calls()).toBe(1);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(calls()).toBe(2);
    view.unmount();
    await act(async () => vi.advanceTimersByTimeAsync(20000));
    expect([calls(), onFinished.mock.calls.length]).toEqual([2, 0]);

    render(<RunView runId="r" revision={0} onFinished={onFinished} />);
    await act(async () => vi.advanceTimersByTimeAsync(0));
    await act(async () => vi.advanceTimersByTimeAsync(5000));
    expect(onFinished).toHaveBeenCalledTimes(1);
    await act(async () => vi.advanceTimersByTimeAsync(20000));
    expect(calls()).toBe(4);
    expect(screen.queryByText('Running… this view reloads every 5 seconds.')).toBeNull();
  });

  it('selects the first failed result, lists failed tests, and says that passing bodies are not kept', async () => {
    const failing = requestRun('third', { tests: [{ name: 'ok', passed: true, error: null }, { name: 'status', passed: false, error: null }] });
    const passing = requestRun('first', { response: { status: 200, statusText: 'OK', headers: [], body: '', timeMs: 1, sizeBytes: 12 } });
    shell = installFakeShell({
      get_suite_run: run('r', { results: [{ iteration: 0, run: passing, bodyTruncated: false }, { iteration: 0, run: requestRun('second'), bodyTruncated: false }, { iteration: 1, run: failing, bodyTruncated: true }] }),
    });
    const { container } = render(<RunView runId="r" revision={0} onFinished={() => {}} />);
    await settle();
    const items = [...container.querySelectorAll('.suite-results > li')];
    expect(items.map((li) => [li.getAttribute('data-outcome'), li.querySelector('button')!.getAttribute('aria-pressed')])).toEqual([
      ['pass', 'false'],
      ['pass', 'false'],
      ['fail', 'true'],
    ]);
    expect([items[2]!.querySelector('.result-name')?.textContent, items[2]!.querySelector('.result-tests')?.textContent, items[2]!.querySelector('.result-failures')?.textContent]).toEqual([
      'Iteration 2 · third',
      '1/2 tests',
      'status — failed',
    ]);
    expect(container.querySelector('.suite-run-meta')?.textContent).toBe('No environment · 1 request, 0 failed · 2 tests, 1 failed · 11 s');
    expect(screen.getByText(/The stored body is cut/)).toBeTruthy();
    fireEvent.click(items[0]!.querySelector('button')!);
    expect([screen.queryByText(/The stored body is cut/), screen.getByText('Passing requests keep no response body.')].map(Boolean)).toEqual([false, true]);
  });

  it('draws only the results in view of a run of 100,000, and of a result with 5,000 failed tests only its lines in view', async () => {
    const failing = requestRun('many', { tests: Array.from({ length: 5000 }, (_, i) => ({ name: `t${i}`, passed: false, error: null })) });
    const results = Array.from({ length: 100000 }, (_, i) => ({ iteration: Math.floor(i / 10), run: i === 2 ? failing : requestRun(`r${i % 10}`), bodyTruncated: false }));
    shell = installFakeShell({ get_suite_run: run('r', { results }) });
    const { container } = render(<RunView runId="r" revision={0} onFinished={() => {}} />);
    await settle();
    const items = [...container.querySelectorAll('.suite-results > li[aria-posinset]')];
    expect(items.length).toBeLessThan(100);
    expect(items.map((li) => li.getAttribute('aria-setsize'))).toEqual(items.map(() => '100000'));
    const failed = items[2]!;
    expect([failed.getAttribute('data-outcome'), failed.querySelector('button')!.getAttribute('aria-pressed')]).toEqual(['fail', 'true']);
    // Unmeasured, the list counts as 800 px high, and draws 600 px more.
    const lines = [...failed.querySelectorAll('.result-failures > li')];
    const shownPx = 800 + 600 - 2 * 28;
    expect(lines.length).toBe(Math.ceil((shownPx - 28) / 20));
    expect([lines[0]!.textContent, (failed.querySelector('.result-failures') as HTMLElement).style.paddingBottom]).toEqual(['t0 — failed', `${(5000 - lines.length) * 20}px`]);
  });

  it('draws only the warnings in view of a run of 100,000, each a line, and cuts a long one and the run\'s error', async () => {
    const long = 'w'.repeat(5 << 20);
    const warnings = [long, ...Array.from({ length: 99_999 }, (_, i) => `warning ${i}`)];
    shell = installFakeShell({ get_suite_run: run('r', { warnings, error: long }) });
    render(<RunView runId="r" revision={0} onFinished={() => {}} />);
    await settle();
    const list = screen.getByRole('list', { name: 'Warnings' });
    const drawn = [...list.querySelectorAll('li[aria-posinset]')];
    expect(drawn.length).toBeLessThan(100);
    expect([drawn[0]!.textContent!.length, drawn[0]!.getAttribute('title')!.length, drawn[1]!.textContent]).toEqual([WARNING_CHARS + 1, TOOLTIP_CHARS + 1, 'warning 0']);
    expect(screen.getByRole('alert').textContent).toBe(`${long.slice(0, MESSAGE_SHOWN)}…`);
  });

  it('shows a failed "Open in browser" beside the button', async () => {
    shell = installFakeShell({ get_suite_run: run('r'), open_suite_run: failWith({ code: 'openFailed', message: 'Could not open the run.' }) });
    render(<RunView runId="r" revision={0} onFinished={() => {}} />);
    await settle();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Open in browser' })));
    expect(shell.calls.find((c) => c.name === 'open_suite_run')?.args).toEqual({ workspaceId: 'w', projectId: 'p', runId: 'r' });
    expect(screen.getByRole('alert').textContent).toBe('Could not open the run.');
  });
});

describe('the run history', () => {
  it('loads more pages until there is no cursor; a run without summary or end has empty duration and counts', async () => {
    shell = installFakeShell({
      list_suite_runs: ({ before }: { before: string | null }) =>
        before === null ? { runs: [runSummary('r1', { status: 'running', summary: null, finishedAt: null })], nextBefore: 'r1' } : { runs: [runSummary('r2', { trigger: 'schedule', notification: 'sent' })], nextBefore: null },
    });
    const { container } = render(<RunHistory suiteId="s1" revision={0} selectedRunId="r2" onSelect={() => {}} />);
    await settle();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Load more' })));
    expect(screen.queryByRole('button', { name: 'Load more' })).toBeNull();
    const rows = [...container.querySelectorAll('.suite-runs button')].map((b) =>
      ['.suite-status', '.run-trigger', '.run-duration', '.run-counts', '.suite-notification'].map((c) => b.querySelector(c)?.textContent ?? null).concat(b.getAttribute('aria-pressed')),
    );
    expect(rows).toEqual([
      ['Running', 'Manual', '', '', null, 'false'],
      ['Passed', 'Scheduled', '11 s', '1 request, 0 failed · 2 tests, 1 failed', 'Email sent', 'true'],
    ]);
  });
});

describe('the suites view', () => {
  const TAB = 'suites:p';
  const mount = (answers: AnswerTable, readOnly = false) => {
    shell = installFakeShell({ list_environments: [{ id: 'e1', name: 'Dev', variables: [], verifyTls: true }], list_suite_runs: { runs: [], nextBefore: null }, preview_schedule: { timezone: 'Europe/Berlin', next: [] }, ...answers });
    useTabsStore.getState().openView({ kind: 'suites', projectId: 'p' });
    return render(<SuitesView tabKey={TAB} project={PROJECT} readOnly={readOnly} />);
  };
  const suiteButtons = () => within(screen.getByRole('list', { name: 'Suites' })).getAllByRole('button');
  const field = (name: string) => screen.getByRole('textbox', { name }) as HTMLInputElement;

  it('shows the first suite, then the next first one after deleting it; a viewer sees no controls', async () => {
    const list = [suite('s1', { lastRun: { id: 'r', status: 'failed', summary: null, finishedAt: null } }), suite('s2')];
    const view = mount({ list_suites: () => list, delete_suite: () => (list.shift(), null) });
    await settle();
    expect(suiteButtons().map((b) => [b.getAttribute('aria-pressed'), b.title, b.querySelector('.suite-status')?.textContent ?? null])).toEqual([
      ['true', 'S1 · Manual only', 'Failed'],
      ['false', 'S2 · Manual only', null],
    ]);
    expect(screen.getAllByRole('heading', { level: 3 })[0]!.textContent).toBe('S1');
    fireEvent.click(screen.getByRole('button', { name: 'Delete S1' }));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Confirm delete S1' })));
    await settle();
    expect(screen.getAllByRole('heading', { level: 3 })[0]!.textContent).toBe('S2');
    view.unmount();
    shell.uninstall();

    mount({ list_suites: list }, true);
    await settle();
    expect(['New suite', 'Run now', 'Edit', 'Delete S2'].map((name) => screen.queryByRole('button', { name }))).toEqual([null, null, null, null]);
  });

  it('creates a suite: the editor stays open as "Edit suite", the suite is listed and selected', async () => {
    const list: Suite[] = [];
    mount({
      list_suites: () => list,
      create_suite: ({ input }: { input: Suite }) => {
        const created = suite('new', { ...input, version: 1 });
        list.push(created);
        return created;
      },
    });
    await settle();
    expect(screen.getByText('No test suites yet. A suite runs this project on the server and keeps the results.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'New suite' }));
    const save = screen.getByRole('button', { name: 'Save' }) as HTMLButtonElement;
    expect([save.disabled, screen.getByText('Save the suite first.')].map(Boolean)).toEqual([true, true]);
    fireEvent.change(field('Name'), { target: { value: '  Nightly ' } });
    fireEvent.click(screen.getByRole('checkbox', { name: 'GET Folder / b' }));
    fireEvent.change(field('Recipients'), { target: { value: 'a@x.test, b@x.test' } });
    await act(async () => fireEvent.click(save));
    await settle();
    expect(shell.calls.find((c) => c.name === 'create_suite')?.args).toEqual({
      projectId: 'p',
      input: { name: 'Nightly', environmentId: null, requestIds: ['a', 'c'], iterations: 1, data: [], delayMs: 0, schedule: null, enabled: true, recipients: ['a@x.test', 'b@x.test'], notify: 'everyFailure' },
    });
    expect([screen.getByRole('form').getAttribute('aria-label'), screen.getByRole('status').textContent, suiteButtons()[0]!.getAttribute('aria-pressed')]).toEqual(['Edit suite', 'Saved', 'true']);
    expect(screen.queryByText('Save the suite first.')).toBeNull();
    expect(isDirty(useTabsStore.getState().tabs[0]!)).toBe(false);
  });

  it('names the data file chosen until its data is removed, and sets the iterations to its rows', async () => {
    mount({ list_suites: [], parse_run_data: [{ a: '1' }, { a: '2' }] });
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'New suite' }));
    const input = screen.getByLabelText('Data file');
    const name = () => document.getElementById(input.getAttribute('aria-describedby') ?? '')?.textContent;
    expect(name()).toBe('No file');
    // jsdom's files cannot be read as text; the engine's can.
    const file = { name: 'rows.csv', size: 8, text: async () => 'a\n1\n2' } as unknown as File;
    await act(async () => fireEvent.change(input, { target: { files: [file] } }));
    await settle();
    expect([name(), screen.getByText(/data rows/).textContent, field('Iterations').value]).toEqual(['rows.csv', '2 data rows Remove data', '2']);
    fireEvent.click(screen.getByRole('button', { name: 'Remove data' }));
    expect([name(), screen.queryByText(/data rows/)]).toEqual(['No file', null]);
  });

  it('keeps unsaved input across tab switches and marks the tab dirty', async () => {
    const answers: AnswerTable = { list_suites: [suite('s1', { schedule: '30 7 * * 1-5', environmentId: 'deleted' })], get_suite: suite('s1', { schedule: '30 7 * * 1-5', environmentId: 'deleted' }) };
    const first = mount(answers);
    await settle();
    expect(screen.getByLabelText('Suite details').textContent).toBe('Unknown environment · All requests · 1 iteration');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Edit' })));
    expect(field('Cron expression').value).toBe('30 7 * * 1-5');
    expect((screen.getByRole('combobox', { name: 'Environment' }) as HTMLSelectElement).selectedOptions[0]!.textContent).toBe('Unknown environment');
    fireEvent.change(field('Name'), { target: { value: 'Renamed' } });
    expect(isDirty(useTabsStore.getState().tabs[0]!)).toBe(true);
    first.unmount();
    render(<SuitesView tabKey={TAB} project={PROJECT} readOnly={false} />);
    await settle();
    expect(field('Name').value).toBe('Renamed');
  });

  it('after a refused stale save keeps the input and takes only the new version; "Discard my changes" loads the server’s suite', async () => {
    let version = 1;
    mount({
      list_suites: [suite('s1')],
      get_suite: () => suite('s1', { version, name: 'Theirs' }),
      update_suite: (args: { version: number }) => (args.version === version ? suite('s1', { version: ++version }) : failWith({ code: 'versionConflict', message: 'the item was changed on the server' })),
    });
    await settle();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Edit' })));
    version = 2;
    fireEvent.change(field('Name'), { target: { value: 'Mine' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Save' })));
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('This was changed elsewhere since you opened it. Saving will replace those changes. Discard my changes');
    expect(field('Name').value).toBe('Mine');
    fireEvent.click(screen.getByRole('button', { name: 'Discard my changes' }));
    expect([field('Name').value, screen.queryByRole('alert')]).toEqual(['Theirs', null]);
    fireEvent.change(field('Name'), { target: { value: 'Mine again' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Save' })));
    await settle();
    expect(shell.calls.filter((c) => c.name === 'update_suite').map((c) => (c.args as { version: number }).version)).toEqual([1, 2]);
    expect(screen.getByRole('status').textContent).toBe('Saved');
  });

  it('previews a schedule typed quickly once, 300 ms after the last key, and warns of too many e-mails', async () => {
    vi.useFakeTimers();
    mount({
      list_suites: [],
      preview_schedule: ({ schedule }: { schedule: string }) => ({ timezone: 'Europe/Berlin', next: schedule === '*/5 * * * *' ? minutesApart(5) : [] }),
    });
    await act(async () => vi.advanceTimersByTimeAsync(0));
    fireEvent.click(screen.getByRole('button', { name: 'New suite' }));
    fireEvent.change(screen.getByRole('combobox', { name: 'Schedule' }), { target: { value: 'custom' } });
    for (const text of ['*', '*/', '*/5 * * * *']) {
      fireEvent.change(field('Cron expression'), { target: { value: text } });
      await act(async () => vi.advanceTimersByTimeAsync(100));
    }
    expect(screen.getByText('Checking…')).toBeTruthy();
    await act(async () => vi.advanceTimersByTimeAsync(300));
    expect(shell.calls.filter((c) => c.name === 'preview_schedule').map((c) => c.args)).toEqual([{ schedule: '*/5 * * * *' }]);
    const { container } = { container: document.body };
    expect(container.querySelector('.schedule-preview li')?.textContent).toBe('Do., 01.01.2026, 01:00');
    expect(container.querySelector('.schedule-warning')?.textContent).toBe("Up to 288 emails a day while it keeps failing — consider 'Only when it starts failing and when it recovers'");
    fireEvent.change(screen.getByRole('combobox', { name: 'Send email' }), { target: { value: 'onChange' } });
    expect(container.querySelector('.schedule-warning')).toBeNull();
  });

  // "0 8 * * *" on a server that reads cron in UTC: the preview and the
  // list write the one instant alike, in Berlin time, whatever zone the
  // server names (or whether this engine knows it).
  it.each([['UTC'], ['America/New_York'], ['Mars/Olympus']])('shows a preview answered in %s as the list shows the next run', async (timezone) => {
    const daily = suite('s1', { name: 'Daily', schedule: '0 8 * * *', nextRunAt: '2026-12-18T08:00:00Z' });
    mount({ list_suites: [daily], get_suite: daily, preview_schedule: { timezone, next: ['2026-12-18T08:00:00Z', '2026-12-19T08:00:00Z'] } });
    await settle();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Edit' })));
    const preview = await screen.findByText((_, el) => el?.className === 'schedule-preview', {}, { timeout: 2000 });
    expect([preview.firstChild?.textContent, ...[...preview.querySelectorAll('li')].map((li) => li.textContent)]).toEqual([
      'Next runs (Europe/Berlin):',
      'Fr., 18.12.2026, 09:00',
      'Sa., 19.12.2026, 09:00',
    ]);
    expect(suiteButtons()[0]!.querySelector('.suite-next-run')?.textContent).toBe('Next run Fr., 18.12.2026, 09:00');
  });
});
