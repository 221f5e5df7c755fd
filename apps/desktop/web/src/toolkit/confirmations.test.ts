import { afterEach, describe, expect, it } from 'vitest';
import { installFakeShell } from '../test/fakeShell';
import type { FakeShell } from '../test/fakeShell';
import { confirmCloseTabs, deleteConfirmation, moveConfirmation } from './confirmations';

let shell: FakeShell;
afterEach(() => shell.uninstall());

describe('confirmCloseTabs', () => {
  it.each([
    [1, 'Close 1 tab with unsaved changes?', 'Its unsaved changes are lost. You can’t undo this.', 'Close tab'],
    [3, 'Close 3 tabs with unsaved changes?', 'Their unsaved changes are lost. You can’t undo this.', 'Close tabs'],
  ])('for %d: a warning with the exact texts, confirmed only by its OK button', async (count, title, message, okLabel) => {
    shell = installFakeShell({}, { 'dialog.message': okLabel });
    await expect(confirmCloseTabs(count)).resolves.toBe(true);
    expect(shell.operations).toEqual([
      { name: 'dialog.message', args: { message, title, kind: 'warning', okLabel, cancelLabel: 'Cancel' } },
    ]);
    shell.uninstall();
    shell = installFakeShell({}, { 'dialog.message': 'Cancel' });
    await expect(confirmCloseTabs(count)).resolves.toBe(false);
  });
});

describe('confirmation texts', () => {
  it.each([
    [
      deleteConfirmation({ kind: 'request', name: 'Login', projectName: 'Shop' }),
      ['Delete “Login”?', 'The request is removed from “Shop”. You can’t undo this.', 'Delete'],
    ],
    [
      deleteConfirmation({ kind: 'folder', name: 'Auth', projectName: 'Shop' }),
      ['Delete “Auth”?', 'The folder and everything in it is removed from “Shop”. You can’t undo this.', 'Delete'],
    ],
    [
      deleteConfirmation({ kind: 'project', name: 'Shop' }),
      ['Delete “Shop”?', 'The project, its requests and its environments are removed. You can’t undo this.', 'Delete'],
    ],
    [
      deleteConfirmation({ kind: 'project', name: 'Shop', shared: true }),
      [
        'Delete “Shop”?',
        'The project, its requests and its environments are removed. It is removed for everyone in the workspace. You can’t undo this.',
        'Delete',
      ],
    ],
    [
      deleteConfirmation({ kind: 'workspace', name: 'Team', projectCount: 0 }),
      ['Delete “Team”?', 'Delete the workspace “Team”? Its members lose access to it.', 'Delete'],
    ],
    [
      deleteConfirmation({ kind: 'workspace', name: 'Team', projectCount: 1 }),
      [
        'Delete “Team”?',
        'Delete the workspace “Team” and its 1 project? The projects, their environments and suites are deleted for every member. This can’t be undone.',
        'Delete',
      ],
    ],
    [
      deleteConfirmation({ kind: 'workspace', name: 'Team', projectCount: 4 }),
      [
        'Delete “Team”?',
        'Delete the workspace “Team” and its 4 projects? The projects, their environments and suites are deleted for every member. This can’t be undone.',
        'Delete',
      ],
    ],
    [
      moveConfirmation('Shop', null, 'Team'),
      ['Move “Shop” to Team?', 'Everyone in “Team” can open and edit it. Its requests and environments move into the workspace.', 'Move'],
    ],
    [
      moveConfirmation('Shop', 'Team', null),
      [
        'Move “Shop” to Local?',
        'It is removed from “Team” for everyone, with its test suites and run history. Its requests and environments stay on this computer as a local project.',
        'Move',
      ],
    ],
    [
      moveConfirmation('Shop', 'Team', 'Ops'),
      [
        'Move “Shop” to Ops?',
        'Its requests, environments, test suites and run history move to “Ops”. People in “Team” who aren’t in “Ops” lose access, and links to its documentation change.',
        'Move',
      ],
    ],
  ])('%j', (confirmation, [title, message, okLabel]) => {
    expect(confirmation).toEqual({ title, message, okLabel });
  });
});
