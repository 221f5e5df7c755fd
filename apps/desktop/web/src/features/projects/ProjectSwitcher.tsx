// The project switcher: a native select of every project, grouped by
// workspace while signed in, with "New project…" and "Import…" at the end.

import { useMemo } from 'react';
import type { KeyboardEvent, MouseEvent } from 'react';
import type { Point } from '../../platform';
import type { ProjectSummary, Workspace } from '../../model';
import { selectSignedIn, useAccountStore, useProjectsStore, useWorkspacesStore } from '../../state';
import { belowLeftEdge, ChevronDownIcon, isMenuKey, LayersIcon, Select } from '../../toolkit';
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
  const groups: OptionGroup[] = [];
  const local = summaries.filter((s) => s.workspaceId === null);
  if (local.length > 0) groups.push({ label: 'Local', projects: local });
  const known = new Set(workspaces.map((w) => w.id));
  for (const w of [...workspaces].sort((a, b) => collator.compare(a.name, b.name))) {
    const inIt = summaries.filter((s) => s.workspaceId === w.id);
    if (inIt.length > 0) groups.push({ label: w.name, projects: inIt });
  }
  const shared = summaries.filter((s) => s.workspaceId !== null && !known.has(s.workspaceId));
  if (shared.length > 0) groups.push({ label: 'Shared', projects: shared });
  return groups;
}

export const optionText = (s: ProjectSummary) => (s.workspaceId === null ? s.name : `🔗 ${s.name}`);

export function ProjectSwitcher({ onNewProject, onImport, onProjectMenu }: ProjectSwitcherProps) {
  useWorkspacesLoad();
  const summaries = useProjectsStore((s) => s.summaries);
  const currentId = useProjectsStore((s) => s.currentId);
  const select = useProjectsStore((s) => s.select);
  const workspaces = useWorkspacesStore((s) => s.workspaces);
  const signedIn = useAccountStore(selectSignedIn);
  const groups = useMemo(() => switcherGroups(summaries, workspaces, signedIn), [summaries, workspaces, signedIn]);

  const onChange = (value: string) => {
    if (value === NEW_PROJECT) onNewProject();
    else if (value === IMPORT) onImport();
    else if (value !== '') select(value);
  };
  const onContextMenu = (event: MouseEvent<HTMLSelectElement>) => {
    event.preventDefault();
    onProjectMenu({ x: event.clientX, y: event.clientY });
  };
  const onKeyDown = (event: KeyboardEvent<HTMLSelectElement>) => {
    if (!isMenuKey(event)) return;
    event.preventDefault();
    onProjectMenu(belowLeftEdge(event.currentTarget));
  };

  const current = summaries.find((s) => s.id === currentId);
  const shown = current ? optionText(current) : 'No project';
  const options = (list: ProjectSummary[]) =>
    list.map((s) => (
      <option key={s.id} value={s.id}>
        {optionText(s)}
      </option>
    ));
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
      <Select
        className="project-switcher"
        aria-label="Project"
        title={shown}
        value={currentId ?? ''}
        onChange={(e) => onChange(e.target.value)}
        onContextMenu={onContextMenu}
        onKeyDown={onKeyDown}
      >
        {currentId === null && <option value="">No project</option>}
        {groups.map((g, i) =>
          g.label === null ? (
            options(g.projects)
          ) : (
            <optgroup key={i} label={g.label}>
              {options(g.projects)}
            </optgroup>
          ),
        )}
        <option value={NEW_PROJECT}>New project…</option>
        <option value={IMPORT}>Import…</option>
      </Select>
      <ChevronDownIcon className="project-switcher-chevron" />
    </span>
  );
}
