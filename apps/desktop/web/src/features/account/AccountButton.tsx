// The account button at the right end of the toolbar.

import { useEffect } from 'react';
import { selectOffline, selectSignedIn, selectUser, useAccountStore } from '../../state';
import { SEPARATOR, showContextMenu, tooltip } from '../../toolkit';

export function AccountButton({ onSignIn }: { onSignIn: () => void }) {
  const status = useAccountStore((s) => s.status);
  const signedIn = useAccountStore(selectSignedIn);
  const offline = useAccountStore(selectOffline);
  const user = useAccountStore(selectUser);
  const refresh = useAccountStore((s) => s.refresh);
  const signOut = useAccountStore((s) => s.signOut);

  useEffect(() => {
    void refresh();
  }, [refresh]);

  if (status === null) return null;
  if (!signedIn) {
    return (
      <button type="button" className="account-menu-button" onClick={onSignIn}>
        Sign in
      </button>
    );
  }
  const text = user?.name || user?.email || '';
  const openMenu = (button: HTMLElement) => {
    const rect = button.getBoundingClientRect();
    showContextMenu(
      [{ type: 'item', label: user?.email ?? '', enabled: false, run: () => {} }, SEPARATOR, { type: 'item', label: 'Sign Out', run: () => void signOut() }],
      { x: rect.left, y: rect.bottom },
    ).catch(() => {
      // Nothing to show in its place: the button stays as it was.
    });
  };
  return (
    <button
      type="button"
      className="account-menu-button"
      title={tooltip(offline ? `${text} (offline)` : undefined)}
      onClick={(e) => openMenu(e.currentTarget)}
    >
      {text}
    </button>
  );
}
