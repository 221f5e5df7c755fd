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
  return create<SyncStatusState>()((set) => ({
    status: null,
    setStatus: (status) => set({ status }),
    async load() {
      try {
        set({ status: await getSyncStatus() });
      } catch {
        // The last status stays: the core sends a new one when it changes.
      }
    },
  }));
}

export type SyncStatusStore = ReturnType<typeof createSyncStatusStore>;

export const useSyncStatusStore = createSyncStatusStore();
