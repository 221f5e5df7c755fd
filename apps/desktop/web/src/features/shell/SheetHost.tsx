import { createWorkspace } from '../../commands';
import type { SyncConflict } from '../../model';
import { errorMessage } from '../../platform';
import { useEnvironmentsStore, useProjectsStore, useTabsStore, useWorkspacesStore } from '../../state';
import { NameSheet } from '../../toolkit';
import { SignInSheet } from '../account';
import { ExportSheet, ImportSheet } from '../interchange';
import { ConflictsSheet } from '../sync';
import { MoveItemSheet } from '../projects';
import { MembersSheet, MoveProjectSheet, ShareSheet } from '../workspaces';
import { openProjectView, renameProject } from './projectActions';
import type { SheetState } from './sheets';

const PROJECT_SAVE_FAILED = 'The project could not be saved.';

// The new workspace's members tab opens, for adding people at once.
async function newWorkspace(name: string): Promise<boolean> {
  const workspace = await createWorkspace(name);
  await useWorkspacesStore.getState().load();
  useTabsStore.getState().openView({ kind: 'members', workspaceId: workspace.id });
  return true;
}

// A conflict's copy shown: its project selected, or its environment
// opened in the environments of the project shown.
async function openCopy({ kind, copyId }: SyncConflict): Promise<void> {
  if (copyId === null) return;
  if (kind === 'project') {
    useProjectsStore.getState().select(copyId);
    return;
  }
  const projectId = useEnvironmentsStore.getState().projectId;
  if (projectId === null) return;
  useEnvironmentsStore.getState().requestEdit(copyId);
  await openProjectView('environments', projectId);
}

export interface SheetHostProps {
  sheet: SheetState | null;
  onClose: () => void;
  // The reload after synchronisation, and the application error line.
  reload: () => Promise<void>;
  onError: (message: string) => void;
}

export function SheetHost({ sheet, onClose, reload, onError }: SheetHostProps) {
  const create = useProjectsStore((s) => s.create);
  const name = useProjectsStore((s) => (sheet?.projectId ? s.summaries.find((p) => p.id === sheet.projectId)?.name : undefined));
  const storeError = () => useProjectsStore.getState().error;
  if (!sheet) return null;
  switch (sheet.kind) {
    case 'newProject':
      return (
        <NameSheet
          title="New project"
          fieldLabel="Project name"
          fallbackError={PROJECT_SAVE_FAILED}
          submitLabel="Create"
          onSubmit={async (value) => (await create(value)) !== null}
          currentError={storeError}
          onClose={onClose}
        />
      );
    case 'renameProject':
      return (
        <NameSheet
          title="Rename project"
          fieldLabel="Project name"
          fallbackError={PROJECT_SAVE_FAILED}
          submitLabel="Rename"
          initialName={name ?? ''}
          onSubmit={(value) => renameProject(sheet.projectId!, value)}
          currentError={storeError}
          onClose={onClose}
        />
      );
    case 'login':
      return <SignInSheet onClose={onClose} />;
    case 'import':
      return <ImportSheet onClose={onClose} />;
    case 'export':
      return sheet.projectId ? <ExportSheet projectId={sheet.projectId} onClose={onClose} /> : null;
    case 'share':
      return sheet.projectId ? <ShareSheet projectId={sheet.projectId} reload={reload} onError={onError} onClose={onClose} /> : null;
    case 'newWorkspace':
      return (
        <NameSheet
          title="New workspace"
          fieldLabel="Workspace name"
          fallbackError="The workspace could not be created."
          submitLabel="Create"
          onSubmit={newWorkspace}
          onClose={onClose}
        />
      );
    case 'conflicts':
      return (
        <ConflictsSheet
          onClose={onClose}
          onOpenCopy={(conflict) => {
            onClose();
            openCopy(conflict).catch((failure: unknown) => onError(errorMessage(failure)));
          }}
        />
      );
    case 'moveProject':
      return sheet.projectId ? <MoveProjectSheet projectId={sheet.projectId} reload={reload} onError={onError} onClose={onClose} /> : null;
    case 'members':
      return <MembersSheet onClose={onClose} />;
    case 'moveItem':
      return sheet.projectId && sheet.itemId ? <MoveItemSheet projectId={sheet.projectId} itemId={sheet.itemId} onClose={onClose} /> : null;
  }
}
