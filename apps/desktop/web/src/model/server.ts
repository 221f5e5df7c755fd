// The records of the server features, as the core hands them on. Only the
// members the interface reads are relied on; date-times are RFC 3339 text.

import type { Uuid } from './document';
import type { DataRow, RequestRun, RunSummary } from './run';

export interface UserInfo {
  id: Uuid;
  email: string;
  name: string;
  avatarUrl: string | null;
  isAdmin: boolean;
}

export interface AuthStatus {
  loggedIn: boolean;
  // Left out entirely when there is none.
  user?: UserInfo;
  offline: boolean;
}

export interface ServerSettingsView {
  baseUrl: string | null;
}

export type WorkspaceRole = 'owner' | 'editor' | 'viewer';

export interface Workspace {
  id: Uuid;
  name: string;
  role: WorkspaceRole;
  createdAt: string;
}

export interface Member {
  userId: Uuid;
  email: string;
  name: string;
  avatarUrl: string | null;
  role: WorkspaceRole;
}

export interface Invite {
  email: string;
  invitedBy: string;
  createdAt: string;
  acceptedAt?: string | null;
}

export type SuiteNotify = 'everyFailure' | 'onChange' | 'always' | 'never';
export type SuiteRunStatus = 'running' | 'passed' | 'failed' | 'error' | 'interrupted';

export interface SuiteInput {
  name: string;
  environmentId: Uuid | null;
  requestIds: Uuid[] | null;
  iterations: number;
  data: DataRow[];
  delayMs: number;
  // cron text; null for manual runs only
  schedule: string | null;
  enabled: boolean;
  recipients: string[];
  notify: SuiteNotify;
}

export interface LastRun {
  id: Uuid;
  status: SuiteRunStatus;
  summary: RunSummary | null;
  finishedAt: string | null;
}

export interface Suite extends SuiteInput {
  id: Uuid;
  workspaceId: Uuid;
  projectId: Uuid;
  version: number;
  updatedBy: string | null;
  updatedAt: string;
  lastRun: LastRun | null;
  nextRunAt: string | null;
}

export type SuiteSummary = Omit<Suite, 'data'>;

export type SuiteNotification = 'sent' | 'notNeeded' | 'failed' | 'disabled' | 'throttled';

export interface SuiteRunSummary {
  id: Uuid;
  suiteId: Uuid;
  trigger: 'schedule' | 'manual';
  triggeredBy: string | null;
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

export interface StoredResult {
  iteration: number;
  run: RequestRun;
  bodyTruncated: boolean;
}

export interface SuiteRun extends SuiteRunSummary {
  workspaceId: Uuid;
  projectId: Uuid;
  projectVersion: number;
  environmentName: string | null;
  results: StoredResult[];
}

export interface RunsPage {
  runs: SuiteRunSummary[];
  nextBefore: Uuid | null;
}

export interface RunStarted {
  runId: Uuid;
}

export interface SchedulePreview {
  timezone: string;
  next: string[];
}

export interface UpdateInfo {
  currentVersion: string;
  latestVersion: string;
  updateAvailable: boolean;
  downloadUrl: string;
}

export type SyncState = 'loggedOut' | 'offline' | 'syncing' | 'idle';

export interface SyncConflict {
  id: string;
  kind: 'project' | 'environment';
  itemId: Uuid;
  name: string;
  copyId?: Uuid | null;
  reason: 'versionConflict' | 'deletedOnServer' | 'forbidden';
  at: string;
}

export interface SyncStatus {
  state: SyncState;
  lastSyncAt: number | string | null;
  conflicts: SyncConflict[];
  lastError: string | null;
}

// The payload of "suites://changed".
export interface SuitesChanged {
  kind: string;
  suiteId: Uuid;
  workspaceId: Uuid;
}
