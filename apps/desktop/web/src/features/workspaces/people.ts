// How people are named in the workspace views.

import type { WorkspaceRole } from '../../model';

export const personText = ({ name, email }: { name: string; email: string }): string => (name === '' ? email : `${name} (${email})`);

export const ROLE_LABELS: Record<WorkspaceRole, string> = { owner: 'Owner', editor: 'Editor', viewer: 'Viewer' };
export const ROLES: WorkspaceRole[] = ['owner', 'editor', 'viewer'];
