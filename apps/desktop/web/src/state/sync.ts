// What the core last told of its background synchronisation. The interface
// never changes the status itself.

import { create } from 'zustand';
import { getSyncStatus } from '../commands';
import type { SyncStatus } from '../model';

export interface SyncStatusState {
  status: SyncStatus | null;
  setStatus: (status: SyncStatus) => void;
  load: () => Promise<void>;
}

export function createSyncStatusStore() {
  // Statuses the core sent so far. An answer to `load` read the status
  // before a status sent while it was on its way, and can reach the page
  // after it (its continuation runs once the events delivered with it are
  // handled): it must not take that newer status's place.
  let sent = 0;
  return create<SyncStatusState>()((set) => ({
    status: null,
    setStatus: (status) => {
      sent += 1;
      set({ status });
    },
    async load() {
      const before = sent;
      try {
        const status = await getSyncStatus();
        if (sent === before) set({ status });
      } catch {
        // The last status stays: the core sends a new one when it changes.
      }
    },
  }));
}

export type SyncStatusStore = ReturnType<typeof createSyncStatusStore>;

export const useSyncStatusStore = createSyncStatusStore();
