// The modal forms the shell opens: one at a time, some of them for a
// project.

export type SheetKind = 'import' | 'export' | 'newProject' | 'renameProject' | 'login' | 'share' | 'newWorkspace' | 'conflicts';

export interface SheetState {
  kind: SheetKind;
  projectId?: string;
}
