// A row of tabs over one panel, with the arrow, Home and End keys of a tab
// list. The panel shows whatever the caller puts in for the selected tab.
// The tabs stay on one row: in a pane too narrow for all of them it shows
// whole tabs only, the selected one among them, and a button lists them
// all (a tab cut off at the edge looked like a tab called "Se").

import { useId, useLayoutEffect, useRef } from 'react';
import type { KeyboardEvent, ReactNode } from 'react';
import { belowLeftEdge, ChevronDownIcon, showContextMenu, tooltip, useWholeItems } from '../../toolkit';

export interface TabDescriptor {
  id: string;
  label: string;
  className?: string;
}

export interface TabStripProps {
  label: string;
  tabs: TabDescriptor[];
  selected: string;
  onSelect: (id: string) => void;
  aside?: ReactNode;
  children?: ReactNode;
}

export function TabStrip({ label, tabs, selected, onSelect, aside, children }: TabStripProps) {
  const prefix = useId();
  const list = useRef<HTMLDivElement>(null);
  const tabId = (id: string) => `${prefix}-tab-${id}`;
  const panelId = `${prefix}-panel`;
  const overflows = useWholeItems(
    list,
    tabs.findIndex((t) => t.id === selected),
    tabs.length,
  );
  // A tab chosen by key takes the focus once it is in view.
  const focusNext = useRef<string | null>(null);
  useLayoutEffect(() => {
    const id = focusNext.current;
    focusNext.current = null;
    if (id !== null) list.current?.ownerDocument.getElementById(tabId(id))?.focus();
  });

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const count = tabs.length;
    if (count === 0) return;
    const at = Math.max(0, tabs.findIndex((t) => t.id === selected));
    let next: number;
    if (event.key === 'ArrowRight') next = (at + 1) % count;
    else if (event.key === 'ArrowLeft') next = (at - 1 + count) % count;
    else if (event.key === 'Home') next = 0;
    else if (event.key === 'End') next = count - 1;
    else return;
    event.preventDefault();
    const tab = tabs[next]!;
    focusNext.current = tab.id;
    onSelect(tab.id);
    if (tab.id === selected) list.current?.ownerDocument.getElementById(tabId(tab.id))?.focus();
  };

  const listAll = (button: HTMLElement) => {
    const items = tabs.map((tab) => ({ type: 'check' as const, label: tab.label, checked: tab.id === selected, run: () => onSelect(tab.id) }));
    // A menu that cannot show leaves the tabs in view to choose from.
    showContextMenu(items, belowLeftEdge(button)).catch(() => {});
  };

  return (
    <div className="tab-strip">
      <div className="tab-strip-bar">
        <div className="tab-strip-tabs">
          <div ref={list} role="tablist" className="tab-strip-list" aria-label={label} onKeyDown={onKeyDown}>
            {tabs.map((tab) => {
              const on = tab.id === selected;
              return (
                <button
                  key={tab.id}
                  type="button"
                  role="tab"
                  id={tabId(tab.id)}
                  aria-selected={on}
                  aria-controls={panelId}
                  tabIndex={on ? 0 : -1}
                  className={tab.className}
                  onClick={() => onSelect(tab.id)}
                >
                  {tab.label}
                </button>
              );
            })}
          </div>
          {overflows && (
            <button
              type="button"
              className="tab-strip-all icon-button"
              aria-label={`Show all ${label.toLowerCase()}`}
              title={tooltip(`Show all ${label.toLowerCase()}`)}
              onClick={(e) => listAll(e.currentTarget)}
            >
              <ChevronDownIcon />
            </button>
          )}
        </div>
        {aside}
      </div>
      <div role="tabpanel" id={panelId} className="tab-strip-panel" aria-labelledby={tabId(selected)}>
        {children}
      </div>
    </div>
  );
}
