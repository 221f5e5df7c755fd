// The texts of suites and their runs.

import { MESSAGE_SHOWN } from '../../platform';
import { clipped } from '../../toolkit';
import type { Environment, RunSummary, SuiteNotification, SuiteNotify, SuiteRunStatus, SuiteRunSummary, SuiteSummary } from '../../model';

export const counted = (n: number, word: string): string => `${n} ${word}${n === 1 ? '' : 's'}`;

// Schedules run on the server's clock: their times are written the same
// for everyone, in German conventions and Berlin time, whatever this
// computer's own settings, so that a schedule preview and a suite's next
// run show one instant alike. (The server may read cron expressions in
// another zone: "0 8 * * *" on a server in UTC reads 09:00 here.)
export const SCHEDULE_ZONE = 'Europe/Berlin';

// Made at the first time written: the engine loads the locale's and the
// zone's data then, which would otherwise hold up the views' first start.
let scheduleFormat: Intl.DateTimeFormat | undefined;

export function scheduleTime(iso: string): string {
  scheduleFormat ??= new Intl.DateTimeFormat('de-DE', {
    timeZone: SCHEDULE_ZONE,
    weekday: 'short',
    day: '2-digit',
    month: '2-digit',
    year: 'numeric',
    hour: '2-digit',
    minute: '2-digit',
  });
  return scheduleFormat.format(new Date(iso));
}

export function nextRunText(suite: Pick<SuiteSummary, 'schedule' | 'enabled' | 'nextRunAt'>): string {
  if (suite.schedule === null) return 'Manual only';
  if (!suite.enabled) return 'Paused';
  if (suite.nextRunAt === null) return 'No upcoming run';
  return `Next run ${scheduleTime(suite.nextRunAt)}`;
}

export function environmentName(environmentId: string | null, environments: Pick<Environment, 'id' | 'name'>[]): string {
  if (environmentId === null) return 'No environment';
  return environments.find((e) => e.id === environmentId)?.name ?? 'Unknown environment';
}

export function detailsLine(suite: Pick<SuiteSummary, 'environmentId' | 'requestIds' | 'iterations'>, environments: Pick<Environment, 'id' | 'name'>[]): string {
  const requests = suite.requestIds === null ? 'All requests' : counted(suite.requestIds.length, 'request');
  return `${environmentName(suite.environmentId, environments)} · ${requests} · ${counted(suite.iterations, 'iteration')}`;
}

// Smallest positive gap between consecutive times, as runs a day; more
// than one failure mail an hour is worth a warning.
export function emailWarning(notify: SuiteNotify, times: string[] | null): string | null {
  if (notify !== 'everyFailure' || times === null) return null;
  let gap = Infinity;
  for (let i = 1; i < times.length; ++i) {
    const minutes = (Date.parse(times[i]!) - Date.parse(times[i - 1]!)) / 60000;
    if (minutes > 0 && minutes < gap) gap = minutes;
  }
  if (gap === Infinity) return null;
  const perDay = Math.floor(1440 / gap);
  return perDay > 24 ? `Up to ${perDay} emails a day while it keeps failing — consider 'Only when it starts failing and when it recovers'` : null;
}

// Line breaks, commas and semicolons separate addresses.
export const recipientsOf = (text: string): string[] =>
  text
    .split(/[\n\r,;]/)
    .map((s) => s.trim())
    .filter((s) => s !== '');

export const STATUS_LABELS: Record<SuiteRunStatus, string> = {
  running: 'Running',
  passed: 'Passed',
  failed: 'Failed',
  error: 'Error',
  interrupted: 'Interrupted',
};

export const triggerText = (trigger: SuiteRunSummary['trigger']): string => (trigger === 'schedule' ? 'Scheduled' : 'Manual');

// A run's start in this computer's own locale and zone, the date in its
// short style: the history's time column is 150px wide. One format for
// every row: making one is far dearer than writing a time with it.
let startFormat: Intl.DateTimeFormat | undefined;
export function startTime(iso: string): string {
  startFormat ??= new Intl.DateTimeFormat(undefined, { dateStyle: 'short', timeStyle: 'medium' });
  const at = new Date(iso);
  // "Invalid Date", as the date itself writes it, where a format throws.
  return Number.isNaN(at.getTime()) ? String(at) : startFormat.format(at);
}

export function durationMs(run: Pick<SuiteRunSummary, 'summary' | 'startedAt' | 'finishedAt'>): number | null {
  if (run.summary) return run.summary.durationMs;
  if (run.finishedAt === null) return null;
  return Date.parse(run.finishedAt) - Date.parse(run.startedAt);
}

// Math.round takes halves up.
export const durationText = (ms: number | null): string => (ms === null ? '' : ms < 10000 ? `${ms} ms` : `${Math.round(ms / 1000)} s`);

export const countsText = (s: RunSummary | null): string =>
  s === null ? '' : `${counted(s.totalRequests, 'request')}, ${s.failedRequests} failed · ${counted(s.totalTests, 'test')}, ${s.failedTests} failed`;

export function notificationText(notification: SuiteNotification | null, error: string | null): string {
  switch (notification) {
    case 'sent':
      return 'Email sent';
    case 'failed':
      // The server's own text, of any length.
      return error ? `Email failed: ${clipped(error, MESSAGE_SHOWN)}` : 'Email failed';
    case 'disabled':
      return 'Email off (server not configured)';
    case 'throttled':
      return 'Daily email limit reached';
    default:
      return '';
  }
}
