// The sidebar's tree of the selected project: filter, error lines, and the
// tree with its menus, renaming and drag and drop.

import { useEffect, useMemo, useRef, useState } from 'react';
import type { DragEvent, KeyboardEvent, MouseEvent } from 'react';
import { errorMessage } from '../../platform';
import type { Point } from '../../platform';
import type { Project } from '../../model';
import {
  activeTab,
  itemTransferTargets,
  useMoveTargets,
  useProjectsStore,
  useReadOnly,
  useTabsStore,
  useWorkspacesStore,
} from '../../state';
import type { MoveTarget, NewItemKind, TabsState } from '../../state';
import {
  belowLeftEdge,
  ChevronRightIcon,
  ChoiceSheet,
  confirmDelete,
  FolderIcon,
  lineText,
  MENU_CHOICES_MOST,
  MethodBadge,
  PlusIcon,
  SearchIcon,
  showContextMenu,
  TextInput,
  tooltip,
  useShownMark,
} from '../../toolkit';
import type { ListOption, MenuItem } from '../../toolkit';
import { targetMenu } from '../workspaces';
import { dropPosition, dropTarget } from './dropTarget';
import type { DropPosition } from './dropTarget';
import { addToTree, deleteFromTree, duplicateInTree, moveToOtherProject, moveWithinTree, renameInTree } from './itemActions';
import { ANOTHER_PROJECT, itemMenu, moveToMenu, placesHere, placesInOthers } from './itemMenu';
import type { ChooseAmong, MoveChoice, OtherProject, Place } from './itemMenu';
import { buildNodes, filterText, visibleRows } from './treeModel';
import type { TreeNode, TreeRow } from './treeModel';
import { TreeView } from './TreeView';
import type { TreeViewHandle } from './TreeView';

export const ITEM_MIME = 'application/x-quorvane-item';
export const TREE_SHOWN_MARK = 'quorvane:tree-shown';

export interface ProjectTreeProps {
  // The project menu, at the pointer.
  onProjectMenu: (at: Point) => void;
  onOpenRequest: (projectId: string, requestId: string) => void;
  onMoveProject: (target: MoveTarget) => void;
  // The sheet that picks the target among more than a menu lists.
  onChooseMoveTarget: () => void;
  // The sheet that moves the item into a project chosen from them all.
  onMoveElsewhere: (projectId: string, itemId: string) => void;
}

export function ProjectTree(props: ProjectTreeProps) {
  const currentId = useProjectsStore((s) => s.currentId);
  const project = useProjectsStore((s) => (s.currentId === null ? undefined : s.projects[s.currentId]));
  const error = useProjectsStore((s) => s.error);
  const open = useProjectsStore((s) => s.open);
  const [filter, setFilter] = useState('');

  useEffect(() => {
    if (currentId !== null) void open(currentId);
  }, [currentId, open]);

  const onEmptyArea = (event: MouseEvent) => {
    event.preventDefault();
    props.onProjectMenu({ x: event.clientX, y: event.clientY });
  };

  return (
    <nav className="project-tree" aria-label="Projects">
      <label className="tree-filter">
        <SearchIcon />
        <TextInput type="search" aria-label="Filter requests" placeholder="Filter" value={filter} onText={setFilter} />
      </label>
      {error && (
        <p className="tree-error" role="alert">
          {error}
        </p>
      )}
      {project ? (
        <ProjectTreeBody key={project.id} project={project} filter={filter} onEmptyArea={onEmptyArea} {...props} />
      ) : (
        <div className="tree-body" onContextMenu={onEmptyArea} />
      )}
    </nav>
  );
}

// The row of the active tab: its request, or the folder of its settings;
// none for a tab of no row or of another project.
function activeRow(s: TabsState, projectId: string): string | null {
  const tab = activeTab(s);
  if (tab?.kind === 'request' && tab.projectId === projectId) return tab.requestId;
  if (tab?.kind === 'folderSettings' && tab.projectId === projectId) return tab.folderId;
  return null;
}

interface DragState {
  draggedId: string;
  overId?: string;
  position?: DropPosition;
}

interface BodyProps extends ProjectTreeProps {
  project: Project;
  filter: string;
  onEmptyArea: (event: MouseEvent) => void;
}

// Everything here starts again for each project shown.
function ProjectTreeBody({ project, filter, onEmptyArea, onOpenRequest, onMoveProject, onChooseMoveTarget, onMoveElsewhere }: BodyProps) {
  const readOnly = useReadOnly(project.id);
  const moveTargets = useMoveTargets();
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(() => new Set());
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [renamingId, setRenamingId] = useState<string | null>(null);
  const [drag, setDrag] = useState<DragState | null>(null);
  const [localError, setLocalError] = useState<string | null>(null);
  // The sheet that moves an item into one of more places than "Move to" lists.
  const [placeSheet, setPlaceSheet] = useState<{ name: string; places: Place[]; choose: (folderId: string | null) => void } | null>(null);
  const placeOptions = useMemo<ListOption[]>(() => (placeSheet?.places ?? []).map((place, i) => ({ value: String(i), label: place.label })), [placeSheet]);
  const tree = useRef<TreeViewHandle>(null);

  // The selected row follows the active tab whenever that changes; the row
  // it last followed, which a deletion takes as followed already.
  const activeItem = useTabsStore((s) => activeRow(s, project.id));
  const followed = useRef<string | null | undefined>(undefined);
  useEffect(() => {
    if (activeItem === followed.current) return;
    followed.current = activeItem;
    setSelectedId(activeItem);
  }, [activeItem]);

  const filtering = filterText(filter) !== '';
  const nodes = useMemo(() => buildNodes(project.items, filter), [project.items, filter]);
  const isExpanded = useMemo(() => (filtering ? () => true : (id: string) => !collapsed.has(id)), [filtering, collapsed]);
  const rows = useMemo(() => visibleRows(nodes, isExpanded), [nodes, isExpanded]);
  useShownMark(TREE_SHOWN_MARK);

  const report = (failure: unknown) => setLocalError(errorMessage(failure));
  const toggle = (id: string, expand: boolean) =>
    setCollapsed((before) => {
      const next = new Set(before);
      if (expand) next.delete(id);
      else next.add(id);
      return next;
    });

  const add = async (parentId: string | null, kind: NewItemKind) => {
    if (parentId !== null) toggle(parentId, true);
    const item = await addToTree(project.id, parentId, kind);
    if (item) setSelectedId(item.id);
  };

  const activate = (node: TreeNode) => {
    if (node.kind === 'request') onOpenRequest(project.id, node.id);
    else toggle(node.id, !isExpanded(node.id));
  };

  // The keyboard stays in the tree: on the row that follows the deleted
  // one and everything in it, else on the row before, else where it was.
  const askDelete = async (node: TreeNode) => {
    const index = rows.indexOf(node.id);
    const next = index < 0 ? undefined : (rows.nodes[rows.ends[index]!] ?? rows.nodes[index - 1]);
    try {
      const confirmed = await confirmDelete({ kind: node.kind, name: node.name, projectName: project.name });
      if (confirmed && (await deleteFromTree(project.id, node.id))) {
        // The tab that became active in place of the deleted item's does
        // not take the keyboard's place away.
        followed.current = activeRow(useTabsStore.getState(), project.id);
        if (next) {
          setSelectedId(next.id);
          tree.current?.focus(next.id);
        }
      } else {
        tree.current?.focus(node.id);
      }
    } catch (failure) {
      report(failure);
    }
  };

  // Every project an item may go to is loaded before the menu shows; one
  // that cannot be loaded is left out. Past MENU_CHOICES_MOST of them none
  // is loaded: one entry opens the sheet that picks among them.
  const moveToEntries = async (node: TreeNode): Promise<MenuItem[]> => {
    const choose: MoveChoice = (targetId, folderId) => {
      if (targetId === null) void moveWithinTree(project.id, node.id, folderId, Number.POSITIVE_INFINITY);
      else void moveToOtherProject(project.id, node.id, targetId, folderId);
    };
    const among: ChooseAmong = (places, chooseFolder) => setPlaceSheet({ name: node.name, places, choose: chooseFolder });
    const { summaries, openAll } = useProjectsStore.getState();
    const targets = itemTransferTargets(summaries, useWorkspacesStore.getState().workspaces, project.id);
    let elsewhere: MenuItem[];
    if (targets.length > MENU_CHOICES_MOST) {
      elsewhere = [{ type: 'item', label: ANOTHER_PROJECT, run: () => onMoveElsewhere(project.id, node.id) }];
    } else {
      const loaded = await openAll(targets.map((t) => t.projectId));
      const others: OtherProject[] = [];
      targets.forEach((t, i) => {
        const other = loaded[i];
        if (other) others.push({ group: t.group, project: other });
      });
      elsewhere = placesInOthers(others, choose, among);
    }
    const current = useProjectsStore.getState().projects[project.id] ?? project;
    return moveToMenu(placesHere(current, node.id, choose, among), elsewhere);
  };

  const contextMenu = async (node: TreeNode, at: Point) => {
    setSelectedId(node.id);
    try {
      const items = itemMenu({
        kind: node.kind,
        readOnly,
        moveTo: readOnly ? [] : await moveToEntries(node),
        moveProject: targetMenu(moveTargets, onMoveProject, onChooseMoveTarget),
        actions: {
          open: () => onOpenRequest(project.id, node.id),
          settings: () => useTabsStore.getState().openView({ kind: 'folderSettings', projectId: project.id, folderId: node.id }),
          rename: () => setRenamingId(node.id),
          duplicate: () => void duplicateInTree(project.id, node.id).then((copy) => copy && setSelectedId(copy.id)),
          remove: () => void askDelete(node),
          newRequest: () => void add(node.id, 'request'),
          newFolder: () => void add(node.id, 'folder'),
        },
      });
      await showContextMenu(items, at);
    } catch (failure) {
      report(failure);
    }
  };

  const endRename = (node: TreeNode, name: string | null) => {
    setRenamingId(null);
    tree.current?.focus(node.id);
    if (name !== null && name !== '' && name !== node.name) void renameInTree(project.id, node.id, name);
  };

  const addMenu = (node: TreeNode, button: HTMLElement) => {
    showContextMenu(
      [
        { type: 'item', label: 'New request', run: () => void add(node.id, 'request') },
        { type: 'item', label: 'New folder', run: () => void add(node.id, 'folder') },
      ],
      belowLeftEdge(button),
    ).catch(report);
  };

  const renderRow = (row: TreeRow) => {
    const { node } = row;
    const renaming = renamingId === node.id;
    return (
      <>
        {node.kind === 'folder' ? (
          <>
            <span className="tree-chevron" data-open={isExpanded(node.id) ? '' : undefined}>
              <ChevronRightIcon />
            </span>
            <FolderIcon />
          </>
        ) : (
          // The space makes the row read as its label does ("GET Login").
          <>
            <MethodBadge method={node.method ?? 'GET'} />{' '}
          </>
        )}
        {renaming ? (
          <RenameField name={node.name} onEnd={(name) => endRename(node, name)} />
        ) : (
          <span className="tree-name" title={tooltip(node.name)}>
            {lineText(node.name)}
          </span>
        )}
        {node.kind === 'folder' && !readOnly && !renaming && (
          <button
            type="button"
            className="tree-add icon-button"
            aria-label={`Add to ${lineText(node.name)}`}
            tabIndex={-1}
            onClick={(e) => addMenu(node, e.currentTarget)}
          >
            <PlusIcon />
          </button>
        )}
      </>
    );
  };

  // Drops are taken only from a drag that started in this tree.
  const placeFor = (row: TreeRow, event: DragEvent<HTMLDivElement>) => {
    if (!drag) return null;
    const rect = event.currentTarget.getBoundingClientRect();
    const position = dropPosition(row.node.kind, event.clientY - rect.top, rect.height);
    const place = dropTarget(project, drag.draggedId, row.node.id, position);
    return place && { place, position };
  };

  const rowProps = (row: TreeRow) => {
    const { id } = row.node;
    const draggable = !readOnly && !filtering && renamingId !== id;
    return {
      draggable,
      'data-dragging': drag?.draggedId === id ? '' : undefined,
      'data-drop': drag?.overId === id ? drag.position : undefined,
      onDragStart: (event: DragEvent<HTMLDivElement>) => {
        if (!draggable) return;
        event.dataTransfer.setData(ITEM_MIME, id);
        event.dataTransfer.effectAllowed = 'move';
        setDrag({ draggedId: id });
      },
      onDragOver: (event: DragEvent<HTMLDivElement>) => {
        const found = placeFor(row, event);
        if (!drag) return;
        if (found) {
          event.preventDefault();
          event.dataTransfer.dropEffect = 'move';
          if (drag.overId !== id || drag.position !== found.position) setDrag({ ...drag, overId: id, position: found.position });
        } else if (drag.overId !== undefined) {
          setDrag({ draggedId: drag.draggedId });
        }
      },
      onDragLeave: (event: DragEvent<HTMLDivElement>) => {
        if (drag?.overId === id && !event.currentTarget.contains(event.relatedTarget as Node | null)) setDrag({ draggedId: drag.draggedId });
      },
      onDrop: (event: DragEvent<HTMLDivElement>) => {
        const found = placeFor(row, event);
        setDrag(null);
        if (!found) return;
        event.preventDefault();
        void moveWithinTree(project.id, drag!.draggedId, found.place.parentId, found.place.index);
      },
      onDragEnd: () => setDrag(null),
    };
  };

  const writable = (run: () => void) => () => {
    if (!readOnly) run();
  };

  return (
    <>
      {localError && (
        <p className="tree-error" role="alert">
          {localError}
        </p>
      )}
      <TreeView
        ref={tree}
        rows={rows}
        selectedId={selectedId}
        isExpanded={isExpanded}
        onSelect={setSelectedId}
        onToggle={toggle}
        onActivate={activate}
        onRename={(node) => writable(() => setRenamingId(node.id))()}
        onDelete={(node) => writable(() => void askDelete(node))()}
        onContextMenu={(node, at) => void contextMenu(node, at)}
        renderRow={renderRow}
        rowProps={rowProps}
        onBodyContextMenu={onEmptyArea}
      />
      {placeSheet && (
        <ChoiceSheet
          title={`Move “${placeSheet.name}” to a folder`}
          label="Into folder"
          options={placeOptions}
          submitLabel="Move"
          onSubmit={(value) => {
            const place = placeSheet.places[Number(value)];
            if (place) placeSheet.choose(place.folderId);
          }}
          onClose={() => setPlaceSheet(null)}
        />
      )}
    </>
  );
}

// The name field of a row being renamed: Enter takes the trimmed text,
// Escape (or leaving the field) keeps the old name.
function RenameField({ name, onEnd }: { name: string; onEnd: (name: string | null) => void }) {
  const ended = useRef(false);
  const field = useRef<HTMLInputElement>(null);
  const [text, setText] = useState(name);
  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);
  const end = (value: string | null) => {
    if (ended.current) return;
    ended.current = true;
    onEnd(value);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter' && !event.ctrlKey && !event.altKey && !event.metaKey && !event.shiftKey) {
      event.preventDefault();
      end(event.currentTarget.value.trim());
    } else if (event.key === 'Escape') {
      event.preventDefault();
      end(null);
    }
  };
  return (
    <TextInput
      className="tree-rename"
      aria-label={`New name for ${name}`}
      value={text}
      onText={setText}
      ref={field}
      onKeyDown={onKeyDown}
      onBlur={() => end(null)}
      onClick={(e) => e.stopPropagation()}
    />
  );
}
