// The project and folder settings views.
export { ProjectSettingsView, PROJECT_NOT_SAVED } from './ProjectSettingsView';
export { FolderSettingsView, FOLDER_NOT_SAVED, FOLDER_GONE } from './FolderSettingsView';
export { VIEWER_HINT } from './parts';
