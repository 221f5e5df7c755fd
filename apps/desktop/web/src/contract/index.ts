// The contract between the core and the page: the records that cross the
// command channel, the core's commands with their error codes, and its
// events. Written by the build (apps/desktop/native/contract) from the C++
// declarations: change those, not this file.

import { shellPort } from '../platform';

export type Uuid = string;

// ---------------------------------------------------------------- records

export interface AppInfo {
  version: string;
  platform: string;
}

export interface ProjectSummary {
  id: Uuid;
  name: string;
  workspaceId: string | null;
}

export interface Variable {
  id?: Uuid;
  key: string;
  value: string;
  enabled: boolean;
  secret: boolean;
}

export type ApiKeyLocation = 'header' | 'query';

export type Auth =
  | { type: 'inherit' }
  | { type: 'noAuth' }
  | {
      type: 'bearer';
      token: string;
    }
  | {
      type: 'basic';
      username: string;
      password: string;
    }
  | {
      type: 'apiKey';
      key: string;
      value: string;
      location: ApiKeyLocation;
    };

export interface Scripts {
  preRequest: string;
  test: string;
}

export interface Folder {
  id: Uuid;
  name: string;
  description: string;
  auth: Auth;
  scripts: Scripts;
  items: Item[];
}

export type FormFieldKind = 'text' | 'file';

export interface KeyValue {
  key: string;
  value: string;
  enabled: boolean;
  description: string;
  type?: FormFieldKind;
  src?: string;
}

export type BodyLanguage = 'json' | 'text' | 'xml' | 'html' | 'javascript';

export type Body =
  | { mode: 'none' }
  | {
      mode: 'raw';
      content: string;
      language: BodyLanguage;
    }
  | {
      mode: 'urlEncoded';
      fields: KeyValue[];
    }
  | {
      mode: 'formData';
      fields: KeyValue[];
    };

export interface ExampleRequest {
  method: string;
  url: string;
  headers: KeyValue[];
  body: Body;
}

export interface Example {
  id: Uuid;
  name: string;
  request: ExampleRequest;
  status: number;
  headers: KeyValue[];
  body: string;
  savedAt: string;
}

export type TlsVerification = 'inherit' | 'on' | 'off';

export interface RequestItem {
  id: Uuid;
  name: string;
  description: string;
  method: string;
  url: string;
  headers: KeyValue[];
  body: Body;
  auth: Auth;
  scripts: Scripts;
  examples: Example[];
  tlsVerification: TlsVerification;
  verifyTls?: boolean;
}

export type Item =
  | ({ type: 'folder' } & Folder)
  | ({ type: 'request' } & RequestItem);

export interface Project {
  id: Uuid;
  name: string;
  description: string;
  variables: Variable[];
  auth: Auth;
  scripts: Scripts;
  items: Item[];
}

export interface Environment {
  id: Uuid;
  name: string;
  projectId: Uuid | null;
  variables: Variable[];
  verifyTls: boolean;
}

export type LocalScope = 'environment' | 'project' | 'globals';

export interface PreparedBodyBytes {
  content: string;
  contentType: string | null;
}

export type MultipartFieldText = [key: string, value: string];

export interface MultipartFieldFile {
  key: string;
  src: string;
}

export type MultipartField =
  | MultipartFieldText
  | MultipartFieldFile;

export type PreparedBody =
  | { mode: 'none' }
  | { mode: 'bytes'; value: PreparedBodyBytes }
  | { mode: 'form'; value: [string, string][] }
  | { mode: 'multipart'; value: MultipartField[] };

export interface PreparedRequest {
  method: string;
  url: string;
  headers: [string, string][];
  body: PreparedBody;
}

export interface HttpResponse {
  status: number;
  statusText: string;
  headers: [string, string][];
  body: string;
  timeMs: number;
  sizeBytes: number;
}

export interface TestResult {
  name: string;
  passed: boolean;
  error: string | null;
}

export interface ConsoleLine {
  level: string;
  message: string;
}

export interface RequestRun {
  requestId: Uuid;
  requestName: string;
  prepared: PreparedRequest;
  response: HttpResponse | null;
  error: string | null;
  tests: TestResult[];
  console: ConsoleLine[];
  preScriptError: string | null;
  testScriptError: string | null;
}

export type SnippetLanguage = 'curl' | 'php';

export interface RunOptions {
  requestIds: Uuid[] | null;
  iterations: number;
  data: Record<string, string>[];
  delayMs: number;
}

export interface RunSummary {
  totalRequests: number;
  failedRequests: number;
  totalTests: number;
  failedTests: number;
  durationMs: number;
}

export type DataFormat = 'csv' | 'json';

export interface SavedExample {
  example: Example;
  maskedPaths: string[];
}

export type SyncState = 'loggedOut' | 'offline' | 'syncing' | 'idle';

export type ConflictReason = 'versionConflict' | 'deletedOnServer' | 'forbidden';

export interface SyncConflict {
  id: Uuid;
  kind: 'project' | 'environment';
  itemId: Uuid;
  name: string;
  copyId: Uuid | null;
  reason: ConflictReason;
  at: string;
}

export interface SyncStatus {
  state: SyncState;
  lastSyncAt: string | null;
  conflicts: SyncConflict[];
  lastError: string | null;
}

export interface UpdateInfo {
  currentVersion: string;
  latestVersion: string;
  updateAvailable: boolean;
  downloadUrl: string;
}

export interface ServerSettingsView {
  baseUrl: string | null;
}

export interface UserInfo {
  id: Uuid;
  email: string;
  name: string;
  avatarUrl: string;
  isAdmin: boolean;
}

export interface AuthStatus {
  loggedIn: boolean;
  user?: UserInfo;
  offline: boolean;
}

export interface Workspace {
  id: Uuid;
  name: string;
  role: string;
  createdAt: string;
}

export interface Member {
  userId: Uuid;
  email: string;
  name: string;
  avatarUrl: string;
  role: string;
}

export interface Invite {
  email: string;
  invitedBy: Uuid | null;
  createdAt: string;
  acceptedAt: string | null;
}

export type SuiteNotify = 'everyFailure' | 'onChange' | 'always' | 'never';

export type SuiteRunStatus = 'running' | 'passed' | 'failed' | 'error' | 'interrupted';

export interface LastRun {
  id: Uuid;
  status: SuiteRunStatus;
  finishedAt: string | null;
  summary: RunSummary | null;
}

export interface SuiteSummary {
  id: Uuid;
  workspaceId: Uuid;
  projectId: Uuid;
  name: string;
  environmentId: Uuid | null;
  requestIds: Uuid[] | null;
  iterations: number;
  delayMs: number;
  schedule: string | null;
  enabled: boolean;
  recipients: string[];
  notify: SuiteNotify;
  nextRunAt: string | null;
  lastRun: LastRun | null;
  version: number;
  updatedBy: Uuid;
  updatedAt: string;
}

export interface Suite {
  id: Uuid;
  workspaceId: Uuid;
  projectId: Uuid;
  nextRunAt: string | null;
  lastRun: LastRun | null;
  version: number;
  updatedBy: Uuid;
  updatedAt: string;
  name: string;
  environmentId: Uuid | null;
  requestIds: Uuid[] | null;
  iterations: number;
  data: Record<string, string>[];
  delayMs: number;
  schedule: string | null;
  enabled: boolean;
  recipients: string[];
  notify: SuiteNotify;
}

export interface SuiteInput {
  name: string;
  environmentId: Uuid | null;
  requestIds: Uuid[] | null;
  iterations: number;
  data: Record<string, string>[];
  delayMs: number;
  schedule: string | null;
  enabled: boolean;
  recipients: string[];
  notify: SuiteNotify;
}

export interface RunStarted {
  runId: Uuid;
}

export type SuiteTrigger = 'schedule' | 'manual';

export type SuiteNotification = 'sent' | 'notNeeded' | 'failed' | 'disabled' | 'throttled';

export interface SuiteRunSummary {
  id: Uuid;
  suiteId: Uuid;
  trigger: SuiteTrigger;
  triggeredBy: Uuid | null;
  status: SuiteRunStatus;
  scheduledFor: string | null;
  startedAt: string;
  finishedAt: string | null;
  summary: RunSummary | null;
  error: string | null;
  warnings: string[];
  notification: SuiteNotification | null;
  notificationError: string | null;
}

export interface RunsPage {
  runs: SuiteRunSummary[];
  nextBefore: Uuid | null;
}

export interface StoredResult {
  iteration: number;
  run: RequestRun;
  bodyTruncated: boolean;
}

export interface SuiteRun {
  workspaceId: Uuid;
  projectId: Uuid;
  projectVersion: number | null;
  environmentName: string | null;
  results: StoredResult[];
  id: Uuid;
  suiteId: Uuid;
  trigger: SuiteTrigger;
  triggeredBy: Uuid | null;
  status: SuiteRunStatus;
  scheduledFor: string | null;
  startedAt: string;
  finishedAt: string | null;
  summary: RunSummary | null;
  error: string | null;
  warnings: string[];
  notification: SuiteNotification | null;
  notificationError: string | null;
}

export interface SchedulePreview {
  timezone: string;
  next: string[];
}

export interface RunEventRequestFinished {
  iteration: number;
  run: RequestRun;
}

export type RunEvent =
  | { type: 'iterationStarted'; data: number }
  | { type: 'requestFinished'; data: RunEventRequestFinished }
  | { type: 'finished'; data: RunSummary };

export interface RunEventPayload {
  runId: string;
  event: RunEvent;
}

export interface SuitesChanged {
  kind: string;
  suiteId: Uuid;
  workspaceId: Uuid;
}

// ---------------------------------------------------------------- error codes

// Every code a command fails with, beside the server's own.
export type ErrorCode =
  | 'internal'
  | 'store'
  | 'notFound'
  | 'invalid'
  | 'offline'
  | 'forbidden'
  | 'notLoggedIn'
  | 'sessionExpired'
  | 'versionConflict'
  | 'server'
  | 'tokenStore'
  | 'decode'
  | 'settings'
  | 'loginListener'
  | 'data'
  | 'import'
  | 'export'
  | 'noResponse'
  | 'invalidUrl'
  | 'openFailed'
  | 'notShared'
  | 'noServer'
  | 'updateCheckFailed'
  | 'openBrowser'
  | 'loginTimeout'
  | 'loginExpired'
  | 'loginCancelled'
  | 'sync'
  | 'alreadyShared'
  | 'unsynced';

export type AppInfoErrorCode = never;
export type ListProjectsErrorCode = 'internal' | 'store';
export type GetProjectErrorCode = 'internal' | 'store' | 'notFound';
export type SaveProjectErrorCode = 'internal' | 'store';
export type SaveProjectsErrorCode = 'internal' | 'store';
export type CreateProjectErrorCode = 'internal' | 'store' | 'invalid';
export type DeleteProjectErrorCode = 'internal' | 'store' | 'offline' | 'forbidden' | 'notLoggedIn' | 'sessionExpired' | 'versionConflict' | 'notFound' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type ListEnvironmentsErrorCode = 'internal' | 'store';
export type SaveEnvironmentErrorCode = 'internal' | 'store' | 'invalid' | 'notFound';
export type DeleteEnvironmentErrorCode = 'internal' | 'store' | 'offline' | 'forbidden' | 'notLoggedIn' | 'sessionExpired' | 'versionConflict' | 'notFound' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type GetGlobalsErrorCode = 'internal' | 'store';
export type SaveGlobalsErrorCode = 'internal' | 'store';
export type GetLocalValuesErrorCode = 'internal' | 'store';
export type SaveLocalValuesErrorCode = 'internal' | 'store';
export type SendRequestErrorCode = 'internal' | 'store' | 'notFound';
export type RequestSnippetErrorCode = 'internal' | 'store' | 'notFound' | 'invalid';
export type RunProjectErrorCode = 'internal' | 'store' | 'notFound';
export type ParseRunDataErrorCode = 'data';
export type ImportPostmanErrorCode = 'internal' | 'store' | 'import';
export type ImportNativeErrorCode = 'internal' | 'store' | 'import';
export type ExportNativeErrorCode = 'internal' | 'store' | 'notFound' | 'export';
export type SaveExampleErrorCode = 'internal' | 'store' | 'notFound' | 'noResponse';
export type RenderMarkdownErrorCode = never;
export type GetSyncStatusErrorCode = never;
export type OpenExternalErrorCode = 'invalidUrl' | 'openFailed';
export type OpenDocsErrorCode = 'internal' | 'store' | 'notFound' | 'notShared' | 'noServer' | 'openFailed';
export type OpenSuiteRunErrorCode = 'noServer' | 'openFailed';
export type CheckForUpdateErrorCode = 'updateCheckFailed';
export type GetServerSettingsErrorCode = never;
export type SetServerSettingsErrorCode = 'settings';
export type AuthStatusErrorCode = 'notLoggedIn' | 'sessionExpired' | 'offline' | 'versionConflict' | 'notFound' | 'forbidden' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type LoginErrorCode = 'noServer' | 'openBrowser' | 'loginTimeout' | 'loginExpired' | 'loginCancelled' | 'loginListener' | 'notLoggedIn' | 'sessionExpired' | 'offline' | 'versionConflict' | 'notFound' | 'forbidden' | 'server' | 'tokenStore' | 'decode' | 'settings' | (string & {});
export type LogoutErrorCode = 'notLoggedIn' | 'sessionExpired' | 'offline' | 'versionConflict' | 'notFound' | 'forbidden' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type ListWorkspacesErrorCode = 'notLoggedIn' | 'sessionExpired' | 'offline' | 'versionConflict' | 'notFound' | 'forbidden' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type CreateWorkspaceErrorCode = 'notLoggedIn' | 'sessionExpired' | 'offline' | 'versionConflict' | 'notFound' | 'forbidden' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type DeleteWorkspaceErrorCode = 'notLoggedIn' | 'sessionExpired' | 'offline' | 'versionConflict' | 'notFound' | 'forbidden' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type ListMembersErrorCode = 'notLoggedIn' | 'sessionExpired' | 'offline' | 'versionConflict' | 'notFound' | 'forbidden' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type SetMemberRoleErrorCode = 'notLoggedIn' | 'sessionExpired' | 'offline' | 'versionConflict' | 'notFound' | 'forbidden' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type RemoveMemberErrorCode = 'notLoggedIn' | 'sessionExpired' | 'offline' | 'versionConflict' | 'notFound' | 'forbidden' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type ListUsersErrorCode = 'notLoggedIn' | 'sessionExpired' | 'offline' | 'versionConflict' | 'notFound' | 'forbidden' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type ListInvitesErrorCode = 'notLoggedIn' | 'sessionExpired' | 'offline' | 'versionConflict' | 'notFound' | 'forbidden' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type CreateInviteErrorCode = 'notLoggedIn' | 'sessionExpired' | 'offline' | 'versionConflict' | 'notFound' | 'forbidden' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type DeleteInviteErrorCode = 'notLoggedIn' | 'sessionExpired' | 'offline' | 'versionConflict' | 'notFound' | 'forbidden' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type ShareProjectErrorCode = 'sync' | 'notFound' | 'alreadyShared' | 'notShared' | 'unsynced' | 'notLoggedIn' | 'sessionExpired' | 'offline' | 'versionConflict' | 'forbidden' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type MoveProjectErrorCode = 'offline' | 'forbidden' | 'sync' | 'notFound' | 'alreadyShared' | 'notShared' | 'unsynced' | 'notLoggedIn' | 'sessionExpired' | 'versionConflict' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type SyncNowErrorCode = 'notLoggedIn' | 'sessionExpired' | 'offline' | 'versionConflict' | 'notFound' | 'forbidden' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type SendTestEmailErrorCode = 'notLoggedIn' | 'sessionExpired' | 'offline' | 'versionConflict' | 'notFound' | 'forbidden' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type ListSuitesErrorCode = 'notLoggedIn' | 'sessionExpired' | 'offline' | 'versionConflict' | 'notFound' | 'forbidden' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type GetSuiteErrorCode = 'notLoggedIn' | 'sessionExpired' | 'offline' | 'versionConflict' | 'notFound' | 'forbidden' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type CreateSuiteErrorCode = 'notLoggedIn' | 'sessionExpired' | 'offline' | 'versionConflict' | 'notFound' | 'forbidden' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type UpdateSuiteErrorCode = 'notLoggedIn' | 'sessionExpired' | 'offline' | 'versionConflict' | 'notFound' | 'forbidden' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type DeleteSuiteErrorCode = 'notLoggedIn' | 'sessionExpired' | 'offline' | 'versionConflict' | 'notFound' | 'forbidden' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type RunSuiteErrorCode = 'notLoggedIn' | 'sessionExpired' | 'offline' | 'versionConflict' | 'notFound' | 'forbidden' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type ListSuiteRunsErrorCode = 'notLoggedIn' | 'sessionExpired' | 'offline' | 'versionConflict' | 'notFound' | 'forbidden' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type GetSuiteRunErrorCode = 'notLoggedIn' | 'sessionExpired' | 'offline' | 'versionConflict' | 'notFound' | 'forbidden' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});
export type PreviewScheduleErrorCode = 'notLoggedIn' | 'sessionExpired' | 'offline' | 'versionConflict' | 'notFound' | 'forbidden' | 'server' | 'tokenStore' | 'decode' | 'settings' | 'loginListener' | (string & {});

// ---------------------------------------------------------------- commands

// One thin call per command: its name and one argument object of camelCase
// keys. A failure rejects with what the core or the channel answered (a
// CommandError of the command's codes, or a text). Nothing here retries.
function call<T>(command: string, args: object): Promise<T> {
  return shellPort().invoke(command, args) as Promise<T>;
}

// app_info: fails with AppInfoErrorCode.
export const appInfo = (): Promise<AppInfo> =>
  call('app_info', {});
// list_projects: fails with ListProjectsErrorCode.
export const listProjects = (): Promise<ProjectSummary[]> =>
  call('list_projects', {});
// get_project: fails with GetProjectErrorCode.
export const getProject = (id: Uuid): Promise<Project> =>
  call('get_project', { id });
// save_project: fails with SaveProjectErrorCode.
export const saveProject = (project: Project): Promise<Project> =>
  call('save_project', { project });
// save_projects: fails with SaveProjectsErrorCode.
export const saveProjects = (projects: Project[]): Promise<Project[]> =>
  call('save_projects', { projects });
// create_project: fails with CreateProjectErrorCode.
export const createProject = (name: string): Promise<Project> =>
  call('create_project', { name });
// delete_project: fails with DeleteProjectErrorCode.
export const deleteProject = (id: Uuid): Promise<null> =>
  call('delete_project', { id });
// list_environments: fails with ListEnvironmentsErrorCode.
export const listEnvironments = (projectId: Uuid): Promise<Environment[]> =>
  call('list_environments', { projectId });
// save_environment: fails with SaveEnvironmentErrorCode.
export const saveEnvironment = (environment: Environment): Promise<Environment> =>
  call('save_environment', { environment });
// delete_environment: fails with DeleteEnvironmentErrorCode.
export const deleteEnvironment = (id: Uuid): Promise<null> =>
  call('delete_environment', { id });
// get_globals: fails with GetGlobalsErrorCode.
export const getGlobals = (): Promise<Variable[]> =>
  call('get_globals', {});
// save_globals: fails with SaveGlobalsErrorCode.
export const saveGlobals = (variables: Variable[]): Promise<Variable[]> =>
  call('save_globals', { variables });
// get_local_values: fails with GetLocalValuesErrorCode.
export const getLocalValues = (scope: LocalScope, ownerId: string): Promise<Record<string, string>> =>
  call('get_local_values', { scope, ownerId });
// save_local_values: fails with SaveLocalValuesErrorCode.
export const saveLocalValues = (scope: LocalScope, ownerId: string, values: Record<string, string>): Promise<Record<string, string>> =>
  call('save_local_values', { scope, ownerId, values });
// send_request: fails with SendRequestErrorCode.
export const sendRequest = (projectId: Uuid, requestId: Uuid, environmentId: Uuid | null, draft: RequestItem | null): Promise<RequestRun> =>
  call('send_request', { projectId, requestId, environmentId, draft });
// request_snippet: fails with RequestSnippetErrorCode.
export const requestSnippet = (projectId: Uuid, requestId: Uuid, environmentId: Uuid | null, draft: RequestItem | null, language: SnippetLanguage): Promise<string> =>
  call('request_snippet', { projectId, requestId, environmentId, draft, language });
// run_project: fails with RunProjectErrorCode.
export const runProject = (runId: string, projectId: Uuid, environmentId: Uuid | null, options: RunOptions): Promise<RunSummary> =>
  call('run_project', { runId, projectId, environmentId, options });
// parse_run_data: fails with ParseRunDataErrorCode.
export const parseRunData = (content: string, format: DataFormat): Promise<Record<string, string>[]> =>
  call('parse_run_data', { content, format });
// import_postman: fails with ImportPostmanErrorCode.
export const importPostman = (json: string): Promise<Project> =>
  call('import_postman', { json });
// import_native: fails with ImportNativeErrorCode.
export const importNative = (json: string): Promise<Project> =>
  call('import_native', { json });
// export_native: fails with ExportNativeErrorCode.
export const exportNative = (id: Uuid): Promise<string> =>
  call('export_native', { id });
// save_example: fails with SaveExampleErrorCode.
export const saveExample = (projectId: Uuid, requestId: Uuid, name: string, run: RequestRun): Promise<SavedExample> =>
  call('save_example', { projectId, requestId, name, run });
// render_markdown: fails with RenderMarkdownErrorCode.
export const renderMarkdown = (source: string): Promise<string> =>
  call('render_markdown', { source });
// get_sync_status: fails with GetSyncStatusErrorCode.
export const getSyncStatus = (): Promise<SyncStatus> =>
  call('get_sync_status', {});
// open_external: fails with OpenExternalErrorCode.
export const openExternal = (url: string): Promise<null> =>
  call('open_external', { url });
// open_docs: fails with OpenDocsErrorCode.
export const openDocs = (projectId: Uuid, requestId: Uuid | null): Promise<null> =>
  call('open_docs', { projectId, requestId });
// open_suite_run: fails with OpenSuiteRunErrorCode.
export const openSuiteRun = (workspaceId: Uuid, projectId: Uuid, runId: Uuid): Promise<null> =>
  call('open_suite_run', { workspaceId, projectId, runId });
// check_for_update: fails with CheckForUpdateErrorCode.
export const checkForUpdate = (): Promise<UpdateInfo> =>
  call('check_for_update', {});
// get_server_settings: fails with GetServerSettingsErrorCode.
export const getServerSettings = (): Promise<ServerSettingsView> =>
  call('get_server_settings', {});
// set_server_settings: fails with SetServerSettingsErrorCode.
export const setServerSettings = (baseUrl: string): Promise<ServerSettingsView> =>
  call('set_server_settings', { baseUrl });
// auth_status: fails with AuthStatusErrorCode.
export const authStatus = (): Promise<AuthStatus> =>
  call('auth_status', {});
// login: fails with LoginErrorCode.
export const login = (): Promise<AuthStatus> =>
  call('login', {});
// logout: fails with LogoutErrorCode.
export const logout = (): Promise<AuthStatus> =>
  call('logout', {});
// list_workspaces: fails with ListWorkspacesErrorCode.
export const listWorkspaces = (): Promise<Workspace[]> =>
  call('list_workspaces', {});
// create_workspace: fails with CreateWorkspaceErrorCode.
export const createWorkspace = (name: string): Promise<Workspace> =>
  call('create_workspace', { name });
// delete_workspace: fails with DeleteWorkspaceErrorCode.
export const deleteWorkspace = (workspaceId: Uuid): Promise<null> =>
  call('delete_workspace', { workspaceId });
// list_members: fails with ListMembersErrorCode.
export const listMembers = (workspaceId: Uuid): Promise<Member[]> =>
  call('list_members', { workspaceId });
// set_member_role: fails with SetMemberRoleErrorCode.
export const setMemberRole = (workspaceId: Uuid, userId: Uuid, role: string): Promise<Member> =>
  call('set_member_role', { workspaceId, userId, role });
// remove_member: fails with RemoveMemberErrorCode.
export const removeMember = (workspaceId: Uuid, userId: Uuid): Promise<null> =>
  call('remove_member', { workspaceId, userId });
// list_users: fails with ListUsersErrorCode.
export const listUsers = (): Promise<UserInfo[]> =>
  call('list_users', {});
// list_invites: fails with ListInvitesErrorCode.
export const listInvites = (): Promise<Invite[]> =>
  call('list_invites', {});
// create_invite: fails with CreateInviteErrorCode.
export const createInvite = (email: string): Promise<Invite> =>
  call('create_invite', { email });
// delete_invite: fails with DeleteInviteErrorCode.
export const deleteInvite = (email: string): Promise<null> =>
  call('delete_invite', { email });
// share_project: fails with ShareProjectErrorCode.
export const shareProject = (projectId: Uuid, workspaceId: Uuid): Promise<Project> =>
  call('share_project', { projectId, workspaceId });
// move_project: fails with MoveProjectErrorCode.
export const moveProject = (projectId: Uuid, workspaceId: Uuid | null): Promise<null> =>
  call('move_project', { projectId, workspaceId });
// sync_now: fails with SyncNowErrorCode.
export const syncNow = (): Promise<SyncStatus> =>
  call('sync_now', {});
// send_test_email: fails with SendTestEmailErrorCode.
export const sendTestEmail = (suiteId: Uuid): Promise<null> =>
  call('send_test_email', { suiteId });
// list_suites: fails with ListSuitesErrorCode.
export const listSuites = (projectId: Uuid): Promise<SuiteSummary[]> =>
  call('list_suites', { projectId });
// get_suite: fails with GetSuiteErrorCode.
export const getSuite = (suiteId: Uuid): Promise<Suite> =>
  call('get_suite', { suiteId });
// create_suite: fails with CreateSuiteErrorCode.
export const createSuite = (projectId: Uuid, input: SuiteInput): Promise<Suite> =>
  call('create_suite', { projectId, input });
// update_suite: fails with UpdateSuiteErrorCode.
export const updateSuite = (suiteId: Uuid, version: number, input: SuiteInput): Promise<Suite> =>
  call('update_suite', { suiteId, version, input });
// delete_suite: fails with DeleteSuiteErrorCode.
export const deleteSuite = (suiteId: Uuid): Promise<null> =>
  call('delete_suite', { suiteId });
// run_suite: fails with RunSuiteErrorCode.
export const runSuite = (suiteId: Uuid): Promise<RunStarted> =>
  call('run_suite', { suiteId });
// list_suite_runs: fails with ListSuiteRunsErrorCode.
export const listSuiteRuns = (suiteId: Uuid, before: Uuid | null): Promise<RunsPage> =>
  call('list_suite_runs', { suiteId, before });
// get_suite_run: fails with GetSuiteRunErrorCode.
export const getSuiteRun = (runId: Uuid): Promise<SuiteRun> =>
  call('get_suite_run', { runId });
// preview_schedule: fails with PreviewScheduleErrorCode.
export const previewSchedule = (schedule: string): Promise<SchedulePreview> =>
  call('preview_schedule', { schedule });

// The argument keys of every command, in the order the core reads them.
export const commandArguments = {
  app_info: [],
  list_projects: [],
  get_project: ['id'],
  save_project: ['project'],
  save_projects: ['projects'],
  create_project: ['name'],
  delete_project: ['id'],
  list_environments: ['projectId'],
  save_environment: ['environment'],
  delete_environment: ['id'],
  get_globals: [],
  save_globals: ['variables'],
  get_local_values: ['scope', 'ownerId'],
  save_local_values: ['scope', 'ownerId', 'values'],
  send_request: ['projectId', 'requestId', 'environmentId', 'draft'],
  request_snippet: ['projectId', 'requestId', 'environmentId', 'draft', 'language'],
  run_project: ['runId', 'projectId', 'environmentId', 'options'],
  parse_run_data: ['content', 'format'],
  import_postman: ['json'],
  import_native: ['json'],
  export_native: ['id'],
  save_example: ['projectId', 'requestId', 'name', 'run'],
  render_markdown: ['source'],
  get_sync_status: [],
  open_external: ['url'],
  open_docs: ['projectId', 'requestId'],
  open_suite_run: ['workspaceId', 'projectId', 'runId'],
  check_for_update: [],
  get_server_settings: [],
  set_server_settings: ['baseUrl'],
  auth_status: [],
  login: [],
  logout: [],
  list_workspaces: [],
  create_workspace: ['name'],
  delete_workspace: ['workspaceId'],
  list_members: ['workspaceId'],
  set_member_role: ['workspaceId', 'userId', 'role'],
  remove_member: ['workspaceId', 'userId'],
  list_users: [],
  list_invites: [],
  create_invite: ['email'],
  delete_invite: ['email'],
  share_project: ['projectId', 'workspaceId'],
  move_project: ['projectId', 'workspaceId'],
  sync_now: [],
  send_test_email: ['suiteId'],
  list_suites: ['projectId'],
  get_suite: ['suiteId'],
  create_suite: ['projectId', 'input'],
  update_suite: ['suiteId', 'version', 'input'],
  delete_suite: ['suiteId'],
  run_suite: ['suiteId'],
  list_suite_runs: ['suiteId', 'before'],
  get_suite_run: ['runId'],
  preview_schedule: ['schedule'],
} as const;
export type CommandName = keyof typeof commandArguments;

// ---------------------------------------------------------------- events

export interface EventPayloads {
  'run://event': RunEventPayload;
  'sync://status': SyncStatus;
  'sync://changed': null;
  'suites://changed': SuitesChanged;
}
export type EventName = keyof EventPayloads;
export const eventNames: readonly EventName[] = ['run://event', 'sync://status', 'sync://changed', 'suites://changed'];

export type Unlisten = () => void;

// Resolves, once the shell has registered the listener, to its remover;
// the handler gets the event's payload only.
function listen<E extends EventName>(event: E, handler: (payload: EventPayloads[E]) => void): Promise<Unlisten> {
  return shellPort().listen(event, (payload) => handler(payload as EventPayloads[E]));
}

export const onRunEvent = (handler: (payload: RunEventPayload) => void): Promise<Unlisten> =>
  listen('run://event', handler);
export const onSyncStatus = (handler: (payload: SyncStatus) => void): Promise<Unlisten> =>
  listen('sync://status', handler);
export const onSyncChanged = (handler: (payload: null) => void): Promise<Unlisten> =>
  listen('sync://changed', handler);
export const onSuitesChanged = (handler: (payload: SuitesChanged) => void): Promise<Unlisten> =>
  listen('suites://changed', handler);
