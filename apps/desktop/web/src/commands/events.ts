// One subscription per event of the core. Each resolves, once the shell has
// registered the listener, to the operation that removes it; the handler
// gets the event's payload only.

import { shellPort } from '../platform';
import type { RunEventPayload, SuitesChanged, SyncStatus } from '../model';

export type Unlisten = () => void;

export const onRunEvent = (handler: (payload: RunEventPayload) => void): Promise<Unlisten> =>
  shellPort().listen('run://event', (payload) => handler(payload as RunEventPayload));

export const onSyncStatus = (handler: (status: SyncStatus) => void): Promise<Unlisten> =>
  shellPort().listen('sync://status', (payload) => handler(payload as SyncStatus));

// The payload is not read: the interface reloads from the core.
export const onSyncChanged = (handler: () => void): Promise<Unlisten> =>
  shellPort().listen('sync://changed', () => handler());

export const onSuitesChanged = (handler: (change: SuitesChanged) => void): Promise<Unlisten> =>
  shellPort().listen('suites://changed', (payload) => handler(payload as SuitesChanged));
