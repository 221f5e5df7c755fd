// A row of tabs over one panel, with the arrow, Home and End keys of a tab
// list. The panel shows whatever the caller puts in for the selected tab.

import { useId, useRef } from 'react';
import type { KeyboardEvent, ReactNode } from 'react';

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
    onSelect(tab.id);
    list.current?.ownerDocument.getElementById(tabId(tab.id))?.focus();
  };

  return (
    <div className="tab-strip">
      <div className="tab-strip-bar">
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
        {aside}
      </div>
      <div role="tabpanel" id={panelId} className="tab-strip-panel" aria-labelledby={tabId(selected)}>
        {children}
      </div>
    </div>
  );
}
