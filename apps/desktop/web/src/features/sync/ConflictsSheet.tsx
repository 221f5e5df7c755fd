// What synchronisation could not upload, and where the user's version went,
// with a way to the copy that kept it. The list follows the store while the
// sheet is open.

import { useMemo } from 'react';
import { useEnvironmentsStore, useProjectsStore, useSyncStatusStore } from '../../state';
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

export const OPEN_COPY = 'Open the copy';

export interface ConflictsSheetProps {
  onClose: () => void;
  // Shows the copy of a conflict: the project, or the environment in the
  // project shown.
  onOpenCopy: (conflict: SyncConflict) => void;
}

// Whether a conflict's copy is there to open: a project listed, or an
// environment of the project shown.
function useCopyThere(): (conflict: SyncConflict) => boolean {
  const projects = useProjectsStore((s) => s.summaries);
  const environments = useEnvironmentsStore((s) => s.environments);
  const ids = useMemo(() => ({ project: new Set(projects.map((p) => p.id)), environment: new Set(environments.map((e) => e.id)) }), [projects, environments]);
  return ({ kind, copyId }) => copyId !== null && ids[kind].has(copyId);
}

export function ConflictsSheet({ onClose, onOpenCopy }: ConflictsSheetProps) {
  const conflicts = useSyncStatusStore((s) => s.status?.conflicts ?? NONE);
  const copyThere = useCopyThere();
  return (
    <Sheet label="Sync conflicts" onClose={onClose}>
      <h2>Sync conflicts</h2>
      <ul className="conflict-list">
        {conflicts.map((c) => (
          <li key={c.id}>
            {conflictText(c)}
            {copyThere(c) && (
              <button type="button" className="link-button" onClick={() => onOpenCopy(c)}>
                {OPEN_COPY}
              </button>
            )}
          </li>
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
