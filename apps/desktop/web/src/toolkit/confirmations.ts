// The confirmations before something is lost or moved: warning dialogs with
// a "Cancel" button, true when confirmed. Typographic quotes, as shown.

import { askConfirm } from './dialogs';

export type DeleteTarget =
  | { kind: 'request'; name: string; projectName: string }
  | { kind: 'folder'; name: string; projectName: string }
  // shared: the project belongs to a workspace, so its delete reaches everyone there.
  | { kind: 'project'; name: string; shared?: boolean }
  | { kind: 'workspace'; name: string; projectCount: number };

export interface Confirmation {
  title: string;
  message: string;
  okLabel: string;
}

const plural = (count: number, one: string, many: string) => (count === 1 ? one : many);

export function deleteConfirmation(target: DeleteTarget): Confirmation {
  const title = `Delete “${target.name}”?`;
  switch (target.kind) {
    case 'request':
      return { title, message: `The request is removed from “${target.projectName}”. You can’t undo this.`, okLabel: 'Delete' };
    case 'folder':
      return {
        title,
        message: `The folder and everything in it is removed from “${target.projectName}”. You can’t undo this.`,
        okLabel: 'Delete',
      };
    case 'project':
      return {
        title,
        message: target.shared
          ? 'The project, its requests and its environments are removed. It is removed for everyone in the workspace. You can’t undo this.'
          : 'The project, its requests and its environments are removed. You can’t undo this.',
        okLabel: 'Delete',
      };
    case 'workspace':
      return {
        title,
        message:
          target.projectCount === 0
            ? `Delete the workspace “${target.name}”? Its members lose access to it.`
            : `Delete the workspace “${target.name}” and its ${target.projectCount} ${plural(target.projectCount, 'project', 'projects')}? The projects, their environments and suites are deleted for every member. This can’t be undone.`,
        okLabel: 'Delete',
      };
  }
}

export function closeTabsConfirmation(count: number): Confirmation {
  return {
    title: `Close ${count} ${plural(count, 'tab', 'tabs')} with unsaved changes?`,
    message: `${plural(count, 'Its', 'Their')} unsaved changes are lost. You can’t undo this.`,
    okLabel: plural(count, 'Close tab', 'Close tabs'),
  };
}

// from and to are workspace names; null stands for this computer.
export function moveConfirmation(name: string, from: string | null, to: string | null): Confirmation {
  const title = `Move “${name}” to ${to ?? 'Local'}?`;
  let message: string;
  if (from === null) {
    message = `Everyone in “${to ?? 'Local'}” can open and edit it. Its requests and environments move into the workspace.`;
  } else if (to === null) {
    message = `It is removed from “${from}” for everyone, with its test suites and run history. Its requests and environments stay on this computer as a local project.`;
  } else {
    message = `Its requests, environments, test suites and run history move to “${to}”. People in “${from}” who aren’t in “${to}” lose access, and links to its documentation change.`;
  }
  return { title, message, okLabel: 'Move' };
}

const ask = (c: Confirmation) => askConfirm(c.message, c.title, 'warning', c.okLabel, 'Cancel');

export const confirmDelete = (target: DeleteTarget) => ask(deleteConfirmation(target));
export const confirmCloseTabs = (count: number) => ask(closeTabsConfirmation(count));
export const confirmMove = (name: string, from: string | null, to: string | null) =>
  ask(moveConfirmation(name, from, to));
