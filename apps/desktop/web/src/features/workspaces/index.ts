export { targetMenu } from './targetMenu';
export { useWorkspacesLoad } from './useWorkspacesLoad';
