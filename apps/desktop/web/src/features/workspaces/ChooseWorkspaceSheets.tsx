// The sheets behind "Choose Workspace…", for a user in more workspaces than
// a native menu lists: where to move the project, and whose members to
// open.

import { useMemo } from 'react';
import { moveTargets, selectSignedIn, useAccountStore, useProjectsStore, useTabsStore, useWorkspacesStore } from '../../state';
import { ChoiceSheet } from '../../toolkit';
import type { ListOption } from '../../toolkit';
import { moveProjectTo } from './moveFlow';

// The value of the target "this computer": no workspace id is empty.
const THIS_COMPUTER = '';

export interface MoveProjectSheetProps {
  projectId: string;
  reload: () => Promise<void>;
  onError: (message: string) => void;
  onClose: () => void;
}

// Then the move flow, with its confirmation, as a menu entry starts it.
export function MoveProjectSheet({ projectId, reload, onError, onClose }: MoveProjectSheetProps) {
  const signedIn = useAccountStore(selectSignedIn);
  const summaries = useProjectsStore((s) => s.summaries);
  const workspaces = useWorkspacesStore((s) => s.workspaces);
  const name = summaries.find((p) => p.id === projectId)?.name ?? '';
  const options = useMemo<ListOption[]>(
    () => moveTargets({ signedIn, projectId, summaries, workspaces }).map((t) => ({ value: t.workspaceId ?? THIS_COMPUTER, label: t.label })),
    [signedIn, projectId, summaries, workspaces],
  );
  return (
    <ChoiceSheet
      title={`Move “${name}”`}
      label="Move to"
      options={options}
      submitLabel="Move…"
      onSubmit={(value) => void moveProjectTo(projectId, value === THIS_COMPUTER ? null : value, reload, onError)}
      onClose={onClose}
    />
  );
}

export function MembersSheet({ onClose }: { onClose: () => void }) {
  const workspaces = useWorkspacesStore((s) => s.workspaces);
  const options = useMemo<ListOption[]>(() => workspaces.map((w) => ({ value: w.id, label: w.name })), [workspaces]);
  return (
    <ChoiceSheet
      title="Workspace members"
      label="Workspace"
      options={options}
      submitLabel="Open"
      onSubmit={(workspaceId) => useTabsStore.getState().openView({ kind: 'members', workspaceId })}
      onClose={onClose}
    />
  );
}
