// The modal forms the shell opens: one at a time, some of them for a
// project, one for an item of it.

export type SheetKind = 'import' | 'export' | 'newProject' | 'renameProject' | 'login' | 'share' | 'newWorkspace' | 'conflicts' | 'moveItem' | 'moveProject' | 'members';

export interface SheetState {
  kind: SheetKind;
  projectId?: string;
  itemId?: string;
}
