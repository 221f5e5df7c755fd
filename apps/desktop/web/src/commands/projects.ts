import type { Project, ProjectSummary, Uuid } from '../model';
import { call } from './call';

export const listProjects = () => call<ProjectSummary[]>('list_projects');
export const getProject = (id: Uuid) => call<Project>('get_project', { id });
export const saveProject = (project: Project) => call<Project>('save_project', { project });
// Exactly two: the source and the target of a move between projects.
export const saveProjects = (projects: [Project, Project]) => call<Project[]>('save_projects', { projects });
export const createProject = (name: string) => call<Project>('create_project', { name });
export const deleteProject = (id: Uuid) => call<null>('delete_project', { id });
