// An accessible tree of folders and requests that stays quick for tens of
// thousands of rows: only the rows in view (and the selected one) are
// drawn, with spacers standing in for the rows left out. The items are one
// flat list, each carrying its level, place and set size, so assistive
// technology knows the whole tree all the same; an item holds its own row
// only, so a folder's name is its whole visible text (a folder item that
// held its children would read as all of their names too).

import { useCallback, useEffect, useImperativeHandle, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { CSSProperties, HTMLAttributes, KeyboardEvent, MouseEvent, ReactNode, Ref } from 'react';
import type { Point } from '../../platform';
import { isMenuKey } from '../../toolkit';
import type { RowList, TreeNode, TreeRow } from './treeModel';

// The height of a row (--size-tree-row) and the rows drawn beyond the view
// on each side, so a short scroll shows no gap.
export const ROW_HEIGHT = 24;
const OVERSCAN = 10;
// Where the view has not been measured yet (and where nothing lays out,
// as in tests), it counts as this tall.
const UNMEASURED_HEIGHT = 960;

export interface TreeViewHandle {
  focus: (id: string) => void;
}

export interface TreeViewProps {
  rows: RowList;
  selectedId: string | null;
  isExpanded: (id: string) => boolean;
  onSelect: (id: string) => void;
  onToggle: (id: string, expand: boolean) => void;
  onActivate: (node: TreeNode) => void;
  onRename: (node: TreeNode) => void;
  onDelete: (node: TreeNode) => void;
  onContextMenu: (node: TreeNode, at: Point) => void;
  // The row's content, and attributes of the row element itself.
  renderRow: (row: TreeRow) => ReactNode;
  rowProps?: (row: TreeRow) => HTMLAttributes<HTMLDivElement> & Record<`data-${string}`, string | undefined>;
  // A right click on the body outside any row.
  onBodyContextMenu?: (event: MouseEvent<HTMLDivElement>) => void;
  ref?: Ref<TreeViewHandle>;
}

const INSIDE_CONTROL = 'button, input, select, textarea';

export function TreeView(props: TreeViewProps) {
  const { rows, selectedId, isExpanded, onSelect, onToggle, onActivate, onRename, onDelete, onContextMenu, renderRow, rowProps } = props;
  const body = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const [view, setView] = useState({ top: 0, height: 0, offset: 0 });
  const [pendingFocus, setPendingFocus] = useState<{ id: string } | null>(null);

  // The resize observer answers at once when it starts, and scrolling
  // sideways changes nothing here: an unchanged view draws nothing again.
  const measure = useCallback(() => {
    const el = body.current;
    if (!el) return;
    const next = { top: el.scrollTop, height: el.clientHeight, offset: list.current?.offsetTop ?? 0 };
    setView((view) => (view.top === next.top && view.height === next.height && view.offset === next.offset ? view : next));
  }, []);
  useLayoutEffect(() => {
    measure();
    const el = body.current;
    if (!el || typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [measure]);

  const selectedIndex = useMemo(() => rows.indexOf(selectedId), [rows, selectedId]);
  // The one item in the tab order: the selected node while it is visible,
  // else the first visible node. It is always drawn.
  const tabbable = selectedIndex >= 0 ? selectedIndex : rows.length > 0 ? 0 : -1;

  const focus = useCallback((id: string) => setPendingFocus({ id }), []);
  useImperativeHandle(props.ref, () => ({ focus }), [focus]);
  useEffect(() => {
    if (!pendingFocus) return;
    setPendingFocus(null);
    const items = list.current?.querySelectorAll<HTMLElement>('[data-node-id]') ?? [];
    Array.from(items)
      .find((el) => el.dataset.nodeId === pendingFocus.id)
      ?.focus();
  }, [pendingFocus]);

  const move = (index: number) => {
    const node = rows.nodes[index];
    if (!node) return;
    onSelect(node.id);
    focus(node.id);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLUListElement>) => {
    const target = event.target as HTMLElement;
    // Keys typed in a rename field or on a row's button are theirs.
    if (target.getAttribute('role') !== 'treeitem') return;
    const index = rows.indexOf(target.dataset.nodeId ?? '');
    if (index < 0) return;
    const node = rows.nodes[index]!;
    const folder = node.kind === 'folder';
    const open = folder && isExpanded(node.id);
    if (event.key === 'ArrowDown') move(index + 1);
    else if (event.key === 'ArrowUp') move(index - 1);
    else if (event.key === 'Home') move(0);
    else if (event.key === 'End') move(rows.length - 1);
    else if (event.key === 'ArrowRight') {
      if (folder && !open) onToggle(node.id, true);
      else if (open && (node.children?.length ?? 0) > 0) move(index + 1);
    } else if (event.key === 'ArrowLeft') {
      if (open) onToggle(node.id, false);
      else if (rows.parents[index]! >= 0) move(rows.parents[index]!);
    } else if (event.key === 'Enter' && !event.ctrlKey && !event.altKey && !event.metaKey) onActivate(node);
    else if (event.key === 'F2' && !event.shiftKey) onRename(node);
    else if (event.key === 'Delete' || event.key === 'Backspace') onDelete(node);
    else if (isMenuKey(event)) {
      const rect = (target.querySelector('.tree-row') ?? target).getBoundingClientRect();
      onContextMenu(node, { x: rect.left + 16, y: rect.bottom });
    } else return;
    event.preventDefault();
  };

  const height = view.height || UNMEASURED_HEIGHT;
  const first = Math.max(0, Math.floor((view.top - view.offset) / ROW_HEIGHT) - OVERSCAN);
  const last = Math.min(rows.length, Math.ceil((view.top - view.offset + height) / ROW_HEIGHT) + OVERSCAN);

  const spacer = (key: string, count: number) => (
    <li key={key} role="none" className="tree-spacer" aria-hidden="true" style={{ height: count * ROW_HEIGHT }} />
  );

  // The rows in view and the tab stop are drawn, runs of the others
  // become spacers.
  const renderRows = (): ReactNode[] => {
    const out: ReactNode[] = [];
    const drawRun = (from: number, to: number) => {
      for (let i = from; i < to; ++i) out.push(renderItem(rows.row(i), i));
    };
    const gap = (from: number, to: number) => {
      if (to > from) out.push(spacer(`gap-${from}`, to - from));
    };
    const stop = tabbable >= 0 && (tabbable < first || tabbable >= last) ? tabbable : -1;
    if (stop >= 0 && stop < first) {
      gap(0, stop);
      drawRun(stop, stop + 1);
      gap(stop + 1, first);
    } else {
      gap(0, first);
    }
    drawRun(first, last);
    if (stop >= last) {
      gap(last, stop);
      drawRun(stop, stop + 1);
      gap(stop + 1, rows.length);
    } else {
      gap(last, rows.length);
    }
    return out;
  };

  const renderItem = (row: TreeRow, index: number) => {
    const { node } = row;
    const folder = node.kind === 'folder';
    const open = folder && isExpanded(node.id);
    const selected = node.id === selectedId;
    const style = { '--tree-level': row.level } as CSSProperties;
    const onRowClick = (event: MouseEvent<HTMLDivElement>) => {
      if ((event.target as HTMLElement).closest(INSIDE_CONTROL)) return;
      onSelect(node.id);
      onActivate(node);
      focus(node.id);
    };
    const onRowContextMenu = (event: MouseEvent<HTMLDivElement>) => {
      event.preventDefault();
      event.stopPropagation();
      onSelect(node.id);
      onContextMenu(node, { x: event.clientX, y: event.clientY });
    };
    return (
      <li
        key={node.id}
        role="treeitem"
        className="tree-item"
        aria-label={node.label}
        aria-level={row.level + 1}
        aria-setsize={row.siblings}
        aria-posinset={row.position}
        aria-selected={selected}
        aria-expanded={folder ? open : undefined}
        tabIndex={index === tabbable ? 0 : -1}
        data-node-id={node.id}
      >
        <div
          className="tree-row"
          style={style}
          data-kind={node.kind}
          data-selected={selected ? '' : undefined}
          onClick={onRowClick}
          onContextMenu={onRowContextMenu}
          {...rowProps?.(row)}
        >
          {renderRow(row)}
        </div>
      </li>
    );
  };

  return (
    <div className="tree-body" ref={body} onScroll={measure} onContextMenu={props.onBodyContextMenu}>
      <ul ref={list} role="tree" aria-label="Requests" className="tree" onKeyDown={onKeyDown}>
        {renderRows()}
      </ul>
    </div>
  );
}
