// A run's test results and console lines as their lists read them.

import type { ConsoleLine, TestResult } from '../../model';
import type { OutputEntries } from './OutputList';

const MARK = 'PASS '.length;
const DASH = ' — ';
const shownError = (error: string | null): error is string => error !== null && error !== '';
const feedIn = (text: string) => text.indexOf('\n') >= 0;

export function testEntries(tests: TestResult[]): OutputEntries {
  return {
    count: tests.length,
    text: (i) => {
      const { passed, name, error } = tests[i]!;
      return `${passed ? 'PASS' : 'FAIL'} ${name}${shownError(error) ? `${DASH}${error}` : ''}`;
    },
    lineLength: (i) => {
      const { name, error } = tests[i]!;
      const shown = shownError(error);
      if (feedIn(name) || (shown && feedIn(error))) return -1;
      return MARK + name.length + (shown ? DASH.length + error.length : 0);
    },
    className: (i) => (tests[i]!.passed ? 'pass' : 'fail'),
  };
}

export function consoleEntries(lines: ConsoleLine[]): OutputEntries {
  return {
    count: lines.length,
    text: (i) => `[${lines[i]!.level}] ${lines[i]!.message}`,
    lineLength: (i) => {
      const { level, message } = lines[i]!;
      return feedIn(level) || feedIn(message) ? -1 : '[] '.length + level.length + message.length;
    },
    className: (i) => `console-${lines[i]!.level}`,
  };
}

export function passedCount(tests: TestResult[]): number {
  let passed = 0;
  for (const test of tests) if (test.passed) ++passed;
  return passed;
}
