// Every command goes out under its exact name with its exact argument keys
// (as the contract declares them), and its answer comes back untouched.

import { afterEach, describe, expect, it } from 'vitest';
import { installFakeShell } from '../test/fakeShell';
import type { FakeShell } from '../test/fakeShell';
import { commandArguments } from '../contract';
import type { CommandName } from '../contract';
import * as commands from '.';

const P = '0190f3a2-0000-7000-8000-000000000001';

// Each command's wrapper is named for it in camelCase and takes its
// arguments in the core's order.
const names = Object.keys(commandArguments) as CommandName[];
const wrapperOf = (name: CommandName) =>
  (commands as unknown as Record<string, (...args: unknown[]) => Promise<unknown>>)[
    name.replace(/_(\w)/g, (_, c: string) => c.toUpperCase())
  ]!;

let shell: FakeShell;
afterEach(() => shell.uninstall());

describe('the command client', () => {
  it('covers the 56 commands of the core once each', () => {
    shell = installFakeShell();
    expect(new Set(names).size).toBe(56);
  });

  it.each(names)('%s sends its arguments by their exact keys and hands back the answer', async (name) => {
    shell = installFakeShell({ [name]: 'answer' });
    const keys: readonly string[] = commandArguments[name];
    const values = keys.map((key) => `${key} of ${name}`);
    await expect(wrapperOf(name)(...values)).resolves.toBe('answer');
    expect(shell.calls).toEqual([{ name, args: Object.fromEntries(keys.map((key, i) => [key, values[i]])) }]);
    expect(Object.keys(shell.calls[0]!.args)).toEqual(keys);
  });

  it('rejects with the failure exactly as received, and does not retry', async () => {
    const failure = { code: 'notFound', message: `project ${P} not found` };
    shell = installFakeShell({ get_project: () => Promise.reject(failure) });
    await expect(commands.getProject(P)).rejects.toBe(failure);
    expect(shell.calls).toHaveLength(1);
  });

  it.each([
    ['data.JSON', 'json'],
    ['rows.csv', 'csv'],
    ['rows', 'csv'],
    ['json', 'csv'],
  ])('a data file named %s is read as %s', (fileName, format) => {
    shell = installFakeShell();
    expect(commands.dataFormatOf(fileName)).toBe(format);
  });
});

describe('events', () => {
  it('hands each handler the payload of its own event only, until removed', async () => {
    shell = installFakeShell();
    const seen: unknown[] = [];
    const removeRun = await commands.onRunEvent((p) => seen.push(['run', p.runId]));
    await commands.onSyncChanged(() => seen.push(['changed']));
    shell.emit('run://event', { runId: 'r1', event: { type: 'iterationStarted', data: 0 } });
    shell.emit('sync://changed', { ignored: true });
    removeRun();
    shell.emit('run://event', { runId: 'r2', event: { type: 'iterationStarted', data: 0 } });
    expect(seen).toEqual([['run', 'r1'], ['changed']]);
  });
});
