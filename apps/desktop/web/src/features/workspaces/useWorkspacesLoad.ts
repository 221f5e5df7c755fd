import { useEffect } from 'react';
import { selectSignedIn, useAccountStore, useWorkspacesStore } from '../../state';

// Loads the workspaces when the calling view is drawn signed in, and again
// at every sign-in.
export function useWorkspacesLoad(): void {
  const signedIn = useAccountStore(selectSignedIn);
  const load = useWorkspacesStore((s) => s.load);
  useEffect(() => {
    if (signedIn) void load();
  }, [signedIn, load]);
}
