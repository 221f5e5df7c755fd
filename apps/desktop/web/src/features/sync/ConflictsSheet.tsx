// What synchronisation could not upload, and where the user's version went.
// Only shows: the list follows the store while the sheet is open.

import { useSyncStatusStore } from '../../state';
import type { SyncConflict } from '../../model';
import { Sheet } from '../../toolkit';

export function conflictText({ name, reason }: Pick<SyncConflict, 'name' | 'reason'>): string {
  switch (reason) {
    case 'versionConflict':
      return `“${name}” was changed on the server while you were editing it. It now shows the server version; your version was kept as a separate “conflicted copy”.`;
    case 'deletedOnServer':
      return `“${name}” was deleted on the server or you lost access to it. Your local version was kept as a “conflicted copy”.`;
    case 'forbidden':
      return `You can only view “${name}”, so your changes were not uploaded. They were kept as a “conflicted copy”.`;
  }
}

const NONE: SyncConflict[] = [];

export function ConflictsSheet({ onClose }: { onClose: () => void }) {
  const conflicts = useSyncStatusStore((s) => s.status?.conflicts ?? NONE);
  return (
    <Sheet label="Sync conflicts" onClose={onClose}>
      <h2>Sync conflicts</h2>
      <ul className="conflict-list">
        {conflicts.map((c) => (
          <li key={c.id}>{conflictText(c)}</li>
        ))}
      </ul>
      <div className="sheet-actions">
        <button type="button" onClick={onClose}>
          Close
        </button>
      </div>
    </Sheet>
  );
}
