// The shell against a fake core that answers as the real one does today:
// local commands from a small in-memory store, server-backed ones with
// "not available yet".

import { act, render } from '@testing-library/react';
import type { ComponentType, ReactNode } from 'react';
import { failWith, installFakeShell, menuText } from '../../test/fakeShell';
import type { AnswerTable, FakeShell, OperationTable } from '../../test/fakeShell';
import { projectOf } from '../../test/documents';
import type { Shape } from '../../test/documents';
import type { Project, ProjectSummary } from '../../model';
import { loadTabViews, Shell } from './Shell';

export const NOT_YET = failWith({ code: 'internal', message: 'not available yet' });

export interface CoreOptions {
  projects?: { id: string; name: string; shapes?: Shape[]; workspaceId?: string | null }[];
  answers?: AnswerTable;
  operations?: OperationTable;
}

export function fakeCore({ projects = [], answers = {}, operations = {} }: CoreOptions = {}): FakeShell {
  const docs = new Map<string, Project>(projects.map((p) => [p.id, projectOf(p.shapes ?? [], p.id, p.name)]));
  const summaries = (): ProjectSummary[] =>
    [...docs.values()].map((d) => ({ id: d.id, name: d.name, workspaceId: projects.find((p) => p.id === d.id)?.workspaceId ?? null }));
  let next = 0;
  return installFakeShell(
    {
      app_info: { version: '0.2.12', platform: 'linux' },
      check_for_update: NOT_YET,
      auth_status: NOT_YET,
      get_sync_status: NOT_YET,
      list_projects: () => summaries(),
      get_project: ({ id }: { id: string }) => docs.get(id) ?? failWith({ code: 'notFound', message: `project ${id} not found` }),
      save_project: ({ project }: { project: Project }) => (docs.set(project.id, project), project),
      save_projects: ({ projects: pair }: { projects: Project[] }) => (pair.forEach((p) => docs.set(p.id, p)), pair),
      create_project: ({ name }: { name: string }) => {
        const project = projectOf([], `0190-new-${++next}`, name.trim());
        docs.set(project.id, project);
        return project;
      },
      delete_project: ({ id }: { id: string }) => (docs.delete(id), null),
      open_external: null,
      list_environments: [],
      get_globals: [],
      ...answers,
    },
    operations,
  );
}

export const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));

// The views of tabs are loaded before the shell is drawn unless `loadViews`
// is false: a tab then shows as soon as it opens.
export async function renderShell(core: FakeShell, { loadViews = true, wrapper }: { loadViews?: boolean; wrapper?: ComponentType<{ children: ReactNode }> } = {}) {
  if (loadViews) await loadTabViews();
  const view = render(<Shell />, wrapper ? { wrapper } : {});
  for (let i = 0; i < 4; ++i) await settle();
  return { core, ...view };
}

// The entries of the last application menu the shell set.
export function lastMenu(core: FakeShell, top: string): string[] {
  const menu = core.appMenus.at(-1)?.find((m) => m.type === 'submenu' && m.label === top);
  if (!menu || menu.type !== 'submenu') return [];
  return menuText(menu.items);
}
