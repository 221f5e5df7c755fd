import type { Invite, Member, Project, UserInfo, Uuid, Workspace, WorkspaceRole } from '../model';
import { call } from './call';

export const listWorkspaces = () => call<Workspace[]>('list_workspaces');
export const createWorkspace = (name: string) => call<Workspace>('create_workspace', { name });
export const deleteWorkspace = (workspaceId: Uuid) => call<null>('delete_workspace', { workspaceId });

export const listMembers = (workspaceId: Uuid) => call<Member[]>('list_members', { workspaceId });
export const setMemberRole = (workspaceId: Uuid, userId: Uuid, role: WorkspaceRole) =>
  call<Member>('set_member_role', { workspaceId, userId, role });
export const removeMember = (workspaceId: Uuid, userId: Uuid) =>
  call<null>('remove_member', { workspaceId, userId });
export const listUsers = () => call<UserInfo[]>('list_users');

export const listInvites = () => call<Invite[]>('list_invites');
export const createInvite = (email: string) => call<Invite>('create_invite', { email });
export const deleteInvite = (email: string) => call<null>('delete_invite', { email });

export const shareProject = (projectId: Uuid, workspaceId: Uuid) =>
  call<Project>('share_project', { projectId, workspaceId });
// workspaceId null makes the project local again.
export const moveProject = (projectId: Uuid, workspaceId: Uuid | null) =>
  call<null>('move_project', { projectId, workspaceId });
// requestId null opens the whole project's docs.
export const openDocs = (projectId: Uuid, requestId: Uuid | null) => call<null>('open_docs', { projectId, requestId });
