// The project switcher: a select of every project, grouped by workspace
// while signed in, with "New project…" and "Import…" at the end.

import { useMemo } from 'react';
import type { KeyboardEvent, MouseEvent } from 'react';
import type { Point } from '../../platform';
import type { ProjectSummary, Workspace } from '../../model';
import { selectSignedIn, useAccountStore, useProjectsStore, useWorkspacesStore } from '../../state';
import { belowLeftEdge, ChevronDownIcon, isMenuKey, LayersIcon, ListSelect } from '../../toolkit';
import type { ListOption } from '../../toolkit';
import { useWorkspacesLoad } from '../workspaces';

// Option values that no project id can be.
const NEW_PROJECT = 'new-project';
const IMPORT = 'import';

export interface ProjectSwitcherProps {
  onNewProject: () => void;
  onImport: () => void;
  onProjectMenu: (at: Point) => void;
}

export interface OptionGroup {
  // null: options without a group.
  label: string | null;
  projects: ProjectSummary[];
}

const collator = new Intl.Collator(undefined, { sensitivity: 'base' });

// Signed in: the local projects, then one group per workspace that holds a
// listed project (workspaces by name), then those of unknown workspaces.
// Signed out: the list as it is. Projects keep the store's order.
export function switcherGroups(summaries: ProjectSummary[], workspaces: Workspace[], signedIn: boolean): OptionGroup[] {
  if (!signedIn) return [{ label: null, projects: summaries }];
  // One pass over the projects, however many workspaces there are.
  const byWorkspace = new Map<string | null, ProjectSummary[]>();
  for (const s of summaries) {
    const list = byWorkspace.get(s.workspaceId);
    if (list) list.push(s);
    else byWorkspace.set(s.workspaceId, [s]);
  }
  const groups: OptionGroup[] = [];
  const local = byWorkspace.get(null);
  if (local) groups.push({ label: 'Local', projects: local });
  byWorkspace.delete(null);
  for (const w of [...workspaces].sort((a, b) => collator.compare(a.name, b.name))) {
    const inIt = byWorkspace.get(w.id);
    if (inIt) groups.push({ label: w.name, projects: inIt });
    byWorkspace.delete(w.id);
  }
  // Those of workspaces not listed, in the store's order.
  const shared = byWorkspace.size === 0 ? [] : summaries.filter((s) => s.workspaceId !== null && byWorkspace.has(s.workspaceId));
  if (shared.length > 0) groups.push({ label: 'Shared', projects: shared });
  return groups;
}

export const optionText = (s: ProjectSummary) => (s.workspaceId === null ? s.name : `🔗 ${s.name}`);

// The switcher's options in order: "No project" while none is selected,
// the groups' projects, then the two actions.
export function switcherOptions(groups: OptionGroup[], selected: boolean): ListOption[] {
  const options: ListOption[] = selected ? [] : [{ value: '', label: 'No project' }];
  for (const g of groups) {
    // Typed letters find a project by its name, the shared mark before it or not.
    for (const s of g.projects) options.push(g.label === null ? { value: s.id, label: optionText(s), find: s.name } : { value: s.id, label: optionText(s), group: g.label, find: s.name });
  }
  options.push({ value: NEW_PROJECT, label: 'New project…' }, { value: IMPORT, label: 'Import…' });
  return options;
}

export function ProjectSwitcher({ onNewProject, onImport, onProjectMenu }: ProjectSwitcherProps) {
  useWorkspacesLoad();
  const summaries = useProjectsStore((s) => s.summaries);
  const currentId = useProjectsStore((s) => s.currentId);
  const select = useProjectsStore((s) => s.select);
  const workspaces = useWorkspacesStore((s) => s.workspaces);
  const signedIn = useAccountStore(selectSignedIn);
  const selected = currentId !== null;
  const options = useMemo(() => switcherOptions(switcherGroups(summaries, workspaces, signedIn), selected), [summaries, workspaces, signedIn, selected]);

  const onChange = (value: string) => {
    if (value === NEW_PROJECT) onNewProject();
    else if (value === IMPORT) onImport();
    else if (value !== '') select(value);
  };
  const onContextMenu = (event: MouseEvent<HTMLElement>) => {
    event.preventDefault();
    onProjectMenu({ x: event.clientX, y: event.clientY });
  };
  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    if (!isMenuKey(event)) return;
    event.preventDefault();
    onProjectMenu(belowLeftEdge(event.currentTarget));
  };

  const current = summaries.find((s) => s.id === currentId);
  const shown = current ? optionText(current) : 'No project';
  return (
    <span className="project-switcher-box">
      <span className="project-switcher-icon">
        <LayersIcon />
      </span>
      {/* The engine cuts a select's own text without an ellipsis: the
          select draws none, this label draws it in its place. */}
      <span className="project-switcher-label" aria-hidden="true">
        {shown}
      </span>
      <ListSelect
        className="project-switcher"
        label="Project"
        title={shown}
        value={currentId ?? ''}
        options={options}
        chevron={false}
        onChoose={onChange}
        onContextMenu={onContextMenu}
        onKeyDown={onKeyDown}
      />
      <ChevronDownIcon className="project-switcher-chevron" />
    </span>
  );
}
