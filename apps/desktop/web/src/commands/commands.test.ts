// Every command goes out under its exact name with its exact argument keys:
// the core rejects a misspelt name or a missing key only when it is called.

import { afterEach, describe, expect, it } from 'vitest';
import { installFakeShell } from '../test/fakeShell';
import type { FakeShell } from '../test/fakeShell';
import type { Project, RequestItem, RequestRun, RunOptions, SuiteInput } from '../model';
import * as commands from '.';

const P = '0190f3a2-0000-7000-8000-000000000001';
const R = '0190f3a2-0000-7000-8000-000000000002';
const E = '0190f3a2-0000-7000-8000-000000000003';
const project = { id: P } as Project;
const draft = { id: R } as RequestItem;
const run = { requestId: R } as RequestRun;
const options: RunOptions = { requestIds: null, iterations: 1, data: [], delayMs: 0 };
const input = { name: 'Nightly' } as SuiteInput;
const target = { projectId: P, requestId: R, environmentId: null, draft };

const table: [string, () => Promise<unknown>, object][] = [
  ['app_info', () => commands.appInfo(), {}],
  ['check_for_update', () => commands.checkForUpdate(), {}],
  ['open_external', () => commands.openExternal('https://example.com/'), { url: 'https://example.com/' }],
  ['render_markdown', () => commands.renderMarkdown('# Hi'), { source: '# Hi' }],
  ['list_projects', () => commands.listProjects(), {}],
  ['get_project', () => commands.getProject(P), { id: P }],
  ['save_project', () => commands.saveProject(project), { project }],
  ['save_projects', () => commands.saveProjects([project, project]), { projects: [project, project] }],
  ['create_project', () => commands.createProject('Shop'), { name: 'Shop' }],
  ['delete_project', () => commands.deleteProject(P), { id: P }],
  ['list_environments', () => commands.listEnvironments(P), { projectId: P }],
  ['save_environment', () => commands.saveEnvironment({ id: E } as never), { environment: { id: E } }],
  ['delete_environment', () => commands.deleteEnvironment(E), { id: E }],
  ['get_globals', () => commands.getGlobals(), {}],
  ['save_globals', () => commands.saveGlobals([]), { variables: [] }],
  ['get_local_values', () => commands.getLocalValues('globals', ''), { scope: 'globals', ownerId: '' }],
  ['save_local_values', () => commands.saveLocalValues('project', P, { a: '1' }), { scope: 'project', ownerId: P, values: { a: '1' } }],
  ['send_request', () => commands.sendRequest(target), target],
  ['request_snippet', () => commands.requestSnippet(target, 'curl'), { ...target, language: 'curl' }],
  ['run_project', () => commands.runProject('run-1', P, E, options), { runId: 'run-1', projectId: P, environmentId: E, options }],
  ['parse_run_data', () => commands.parseRunData('a\n1', 'csv'), { content: 'a\n1', format: 'csv' }],
  ['save_example', () => commands.saveExample(P, R, 'ok', run), { projectId: P, requestId: R, name: 'ok', run }],
  ['import_postman', () => commands.importPostman('{}'), { json: '{}' }],
  ['import_native', () => commands.importNative('{}'), { json: '{}' }],
  ['export_native', () => commands.exportNative(P), { id: P }],
  ['get_server_settings', () => commands.getServerSettings(), {}],
  ['set_server_settings', () => commands.setServerSettings('https://q.test'), { baseUrl: 'https://q.test' }],
  ['auth_status', () => commands.authStatus(), {}],
  ['login', () => commands.login(), {}],
  ['logout', () => commands.logout(), {}],
  ['list_workspaces', () => commands.listWorkspaces(), {}],
  ['create_workspace', () => commands.createWorkspace('Team'), { name: 'Team' }],
  ['delete_workspace', () => commands.deleteWorkspace(E), { workspaceId: E }],
  ['list_members', () => commands.listMembers(E), { workspaceId: E }],
  ['set_member_role', () => commands.setMemberRole(E, R, 'editor'), { workspaceId: E, userId: R, role: 'editor' }],
  ['remove_member', () => commands.removeMember(E, R), { workspaceId: E, userId: R }],
  ['list_users', () => commands.listUsers(), {}],
  ['list_invites', () => commands.listInvites(), {}],
  ['create_invite', () => commands.createInvite('a@b.test'), { email: 'a@b.test' }],
  ['delete_invite', () => commands.deleteInvite('a@b.test'), { email: 'a@b.test' }],
  ['share_project', () => commands.shareProject(P, E), { projectId: P, workspaceId: E }],
  ['move_project', () => commands.moveProject(P, null), { projectId: P, workspaceId: null }],
  ['open_docs', () => commands.openDocs(P, null), { projectId: P, requestId: null }],
  ['sync_now', () => commands.syncNow(), {}],
  ['get_sync_status', () => commands.getSyncStatus(), {}],
  ['list_suites', () => commands.listSuites(P), { projectId: P }],
  ['get_suite', () => commands.getSuite(E), { suiteId: E }],
  ['create_suite', () => commands.createSuite(P, input), { projectId: P, input }],
  ['update_suite', () => commands.updateSuite(E, 3, input), { suiteId: E, version: 3, input }],
  ['delete_suite', () => commands.deleteSuite(E), { suiteId: E }],
  ['run_suite', () => commands.runSuite(E), { suiteId: E }],
  ['list_suite_runs', () => commands.listSuiteRuns(E, null), { suiteId: E, before: null }],
  ['get_suite_run', () => commands.getSuiteRun(R), { runId: R }],
  ['preview_schedule', () => commands.previewSchedule('0 * * * *'), { schedule: '0 * * * *' }],
  ['send_test_email', () => commands.sendTestEmail(E), { suiteId: E }],
  ['open_suite_run', () => commands.openSuiteRun(E, P, R), { workspaceId: E, projectId: P, runId: R }],
];

let shell: FakeShell;
afterEach(() => shell.uninstall());

describe('the command client', () => {
  it('covers the 56 commands of the core once each', () => {
    shell = installFakeShell();
    expect(new Set(table.map(([name]) => name)).size).toBe(56);
  });

  it.each(table)('%s sends its arguments by their exact keys and hands back the answer', async (name, send, args) => {
    shell = installFakeShell({ [name]: 'answer' });
    await expect(send()).resolves.toBe('answer');
    expect(shell.calls).toEqual([{ name, args }]);
    expect(Object.keys(shell.calls[0]!.args)).toEqual(Object.keys(args));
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
