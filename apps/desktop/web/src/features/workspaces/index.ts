export { targetMenu } from './targetMenu';
export { useWorkspacesLoad } from './useWorkspacesLoad';
export { moveProjectTo } from './moveFlow';
export { ShareSheet } from './ShareSheet';
export { MembersView } from './MembersView';
export { InvitesView } from './InvitesView';
export { personText } from './people';
