// The window's link to the core's synchronisation: the status follows the
// core's events and each sign-in or sign-out, and every report that local
// data changed runs the reload runner the shell holds now.

import { useEffect } from 'react';
import { onSyncChanged, onSyncStatus, syncNow, useSubscription } from '../../commands';
import { errorMessage } from '../../platform';
import { selectSignedIn, useAccountStore, useSyncStatusStore } from '../../state';
import type { ReloadRunner } from './reload';

export function useSyncFollow(reload: ReloadRunner): void {
  const signedIn = useAccountStore(selectSignedIn);
  useEffect(() => {
    void useSyncStatusStore.getState().load();
  }, [signedIn]);
  useSubscription(onSyncStatus, (status) => useSyncStatusStore.getState().setStatus(status));
  useSubscription(onSyncChanged, () => void reload());
}

// A failed pass is shown and nothing is reloaded. The core answers a pass
// that could not reach the server with the status it left, offline with
// the transport's words, rather than with a failure: it is one all the same.
export async function syncNowAndReload(reload: ReloadRunner, report: (message: string) => void): Promise<void> {
  try {
    const status = await syncNow();
    if (status.state === 'offline') {
      report(status.lastError ? `server unreachable: ${status.lastError}` : 'server unreachable');
      return;
    }
  } catch (failure) {
    report(errorMessage(failure));
    return;
  }
  await reload();
}
