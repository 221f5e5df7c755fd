import { useProjectsStore } from '../../state';
import { NameSheet } from '../../toolkit';
import { SignInSheet } from '../account';
import { ExportSheet, ImportSheet } from '../interchange';
import { renameProject } from './projectActions';
import type { SheetState } from './sheets';

const PROJECT_SAVE_FAILED = 'The project could not be saved.';

export function SheetHost({ sheet, onClose }: { sheet: SheetState | null; onClose: () => void }) {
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
    // Slots for the sheets still to come (opening them does nothing until
    // they are listed in BUILT_SHEETS): share (then the reload after
    // synchronisation), new workspace (then its members tab opens), sync
    // conflicts.
    case 'share':
    case 'newWorkspace':
    case 'conflicts':
      return null;
  }
}
