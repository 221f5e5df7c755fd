export { CHOOSE_WORKSPACE, targetMenu } from './targetMenu';
export { useWorkspacesLoad } from './useWorkspacesLoad';
export { moveProjectTo } from './moveFlow';
export { ShareSheet } from './ShareSheet';
export { MembersSheet, MoveProjectSheet } from './ChooseWorkspaceSheets';
export { MembersView } from './MembersView';
export { InvitesView } from './InvitesView';
export { personText } from './people';
