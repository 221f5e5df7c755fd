// A choice among options whose number comes from data: the user's
// projects, a project's environments, a server's workspaces and people.
// While they are few it is the engine's own select. Past
// NATIVE_OPTIONS_MOST it is a button that reads as the select does and
// opens a windowed list of the page's own, with the same label, the same
// order (option groups as headings) and the engine's keys: closed, the
// arrows, Home, End, the page keys and typed letters choose at once, and
// Space or Enter opens it; open, they move among the options, Enter (or
// Space) chooses, Escape and Tab close it.
//
// The engine builds the list of a select's popup whole each time it
// opens, at a cost that grows with the square of its options: about 5 ms
// for 1,000 options, 0.1 s for 5,000, 1.5 s for 20,000 and 46 s for
// 100,000, the window held all the while.

import { useEffect, useId, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { FocusEvent, KeyboardEvent, MouseEvent, ReactNode, RefObject } from 'react';
import { EndKeptText } from './EndKeptText';
import { ChevronDownIcon } from './icons';
import { findByPrefix, stepTo, stillTyping, typedPrefix } from './optionKeys';
import type { TypeAhead } from './optionKeys';
import { Select } from './Select';
import { WindowedList } from './WindowedList';
import { tooltip } from './tooltip';

export interface ListOption {
  value: string;
  label: string;
  // A run of options of one group shows under its name.
  group?: string;
  // What typed letters find it by, where the label puts a mark before it
  // (the shared project's "🔗 "): its label otherwise.
  find?: string;
}

const findTextOf = (option: ListOption) => option.find ?? option.label;

export const NATIVE_OPTIONS_MOST = 1000;
// Matches the stylesheet's height of a .list-select-options row.
export const OPTION_ROW_PX = 24;
const MOST_ROWS_SHOWN = 16;
const POPUP_MIN_PX = 220;
// Between the list and the window's edge, and the button.
const EDGE_PX = 8;

export interface ListSelectProps {
  label: string;
  value: string;
  options: readonly ListOption[];
  onChoose: (value: string) => void;
  className?: string;
  title?: string;
  disabled?: boolean;
  // false where the caller draws the chevron beside it.
  chevron?: boolean;
  onContextMenu?: (event: MouseEvent<HTMLElement>) => void;
  // Before the select's own keys; one it prevents is the caller's.
  onKeyDown?: (event: KeyboardEvent<HTMLElement>) => void;
}

export function ListSelect(props: ListSelectProps) {
  return props.options.length > NATIVE_OPTIONS_MOST ? <WindowedSelect {...props} /> : <NativeSelect {...props} />;
}

// A letter typed into the engine's select, where an option is found by
// another text than its label (the engine finds by the label): the page
// finds the option, as the engine would by that text. `typed` holds the
// letters typed so far.
function findTyped(event: KeyboardEvent<HTMLElement>, typed: RefObject<TypeAhead | null>, options: readonly ListOption[], value: string, onChoose: (value: string) => void) {
  if (event.defaultPrevented || event.ctrlKey || event.metaKey || event.altKey || event.key.length !== 1) return;
  const now = Date.now();
  // Space opens the list, but for a letter of a name being typed.
  if (event.key === ' ' && !stillTyping(typed.current, now)) return;
  event.preventDefault();
  typed.current = typedPrefix(typed.current, event.key, now);
  const to = findByPrefix((i) => findTextOf(options[i]!), options.length, options.findIndex((o) => o.value === value), typed.current.text);
  if (to !== null && options[to]!.value !== value) onChoose(options[to]!.value);
}

function NativeSelect({ label, value, options, onChoose, className, title, disabled, onContextMenu, onKeyDown }: ListSelectProps) {
  const typed = useRef<TypeAhead | null>(null);
  const findsOwn = useMemo(() => options.some((o) => o.find !== undefined), [options]);
  const children: ReactNode[] = [];
  for (let start = 0, run = 0; start < options.length; ++run) {
    const group = options[start]!.group;
    let end = start + 1;
    while (end < options.length && options[end]!.group === group) ++end;
    const drawn = options.slice(start, end).map((o) => (
      <option key={o.value} value={o.value}>
        {o.label}
      </option>
    ));
    children.push(
      group === undefined ? (
        drawn
      ) : (
        <optgroup key={run} label={group}>
          {drawn}
        </optgroup>
      ),
    );
    start = end;
  }
  return (
    <Select
      className={className}
      aria-label={label}
      title={tooltip(title)}
      disabled={disabled}
      value={value}
      onChange={(event) => onChoose(event.target.value)}
      onContextMenu={onContextMenu}
      onKeyDown={(event) => {
        onKeyDown?.(event);
        if (findsOwn) findTyped(event, typed, options, value, onChoose);
      }}
    >
      {children}
    </Select>
  );
}

// The list's rows: an option's index, or -1 for the heading of the group
// that the next row's option begins.
function rowsOf(options: readonly ListOption[]): { optionAt: Int32Array; rowOf: Int32Array } {
  let rows = options.length;
  for (let i = 0; i < options.length; ++i) if (options[i]!.group !== undefined && options[i]!.group !== options[i - 1]?.group) ++rows;
  const optionAt = new Int32Array(rows);
  const rowOf = new Int32Array(options.length);
  let row = 0;
  for (let i = 0; i < options.length; ++i) {
    if (options[i]!.group !== undefined && options[i]!.group !== options[i - 1]?.group) optionAt[row++] = -1;
    rowOf[i] = row;
    optionAt[row++] = i;
  }
  return { optionAt, rowOf };
}

interface Place {
  left: number;
  top: number;
  width: number;
  height: number;
}

// Below the button, or above it where there is more room there.
function placeBelow(button: HTMLElement, rows: number): Place {
  const box = button.getBoundingClientRect();
  const wanted = Math.min(rows, MOST_ROWS_SHOWN) * OPTION_ROW_PX + 2;
  const below = window.innerHeight - box.bottom - EDGE_PX;
  const above = box.top - EDGE_PX;
  const down = below >= wanted || below >= above;
  const height = Math.max(OPTION_ROW_PX + 2, Math.min(wanted, down ? below : above));
  const width = Math.min(Math.max(box.width, POPUP_MIN_PX), window.innerWidth - 2 * EDGE_PX);
  const left = Math.max(EDGE_PX, Math.min(box.left, window.innerWidth - width - EDGE_PX));
  return { left, top: down ? box.bottom + 2 : box.top - 2 - height, width, height };
}

// Where the keys are in the open list: an option, known by its value too,
// so that it stays the same option while options come and go.
interface Active {
  index: number;
  value: string;
}

function WindowedSelect({ label, value, options, onChoose, className, title, disabled, chevron = true, onContextMenu, onKeyDown }: ListSelectProps) {
  const id = useId();
  const button = useRef<HTMLButtonElement>(null);
  const popup = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<Place | null>(null);
  const [active, setActive] = useState<Active | null>(null);
  const typed = useRef<TypeAhead | null>(null);
  // How the option the keys moved to is brought into view, once drawn.
  const reveal = useRef<'center' | 'nearest' | null>(null);

  const { optionAt, rowOf } = useMemo(() => rowsOf(options), [options]);
  const chosen = useMemo(() => options.findIndex((o) => o.value === value), [options, value]);
  const labelOf = (i: number) => options[i]!.label;
  let at = -1;
  if (active) {
    at = options[active.index]?.value === active.value ? active.index : options.findIndex((o) => o.value === active.value);
    if (at < 0) at = Math.min(active.index, options.length - 1);
  }
  const open = place !== null && options.length > 0;

  const typing = () => stillTyping(typed.current, Date.now());
  const search = (key: string, from: number): number | null => {
    typed.current = typedPrefix(typed.current, key, Date.now());
    return findByPrefix((i) => findTextOf(options[i]!), options.length, from, typed.current.text);
  };

  const close = (focusButton: boolean) => {
    setPlace(null);
    setActive(null);
    typed.current = null;
    if (focusButton) button.current?.focus({ preventScroll: true });
  };
  const choose = (index: number) => {
    const option = options[index];
    if (option && option.value !== value) onChoose(option.value);
  };
  const pick = (index: number) => {
    close(true);
    choose(index);
  };
  const moveTo = (index: number) => {
    setActive({ index, value: options[index]!.value });
    reveal.current = 'nearest';
  };
  const openList = () => {
    if (!button.current || options.length === 0) return;
    setPlace(placeBelow(button.current, optionAt.length));
    const start = Math.max(0, chosen);
    setActive({ index: start, value: options[start]!.value });
    typed.current = null;
    reveal.current = 'center';
  };

  // The list takes the keys once open, and shows the option they are on.
  useLayoutEffect(() => {
    const scroller = popup.current;
    const list = scroller?.querySelector('ul');
    if (!scroller || !list || reveal.current === null) return;
    if (scroller.ownerDocument.activeElement !== list) list.focus({ preventScroll: true });
    const row = list.querySelector<HTMLElement>(`[data-row="${rowOf[at]}"]`);
    if (row) {
      const top = row.offsetTop;
      const bottom = top + row.offsetHeight;
      if (reveal.current === 'center') scroller.scrollTop = top - (scroller.clientHeight - row.offsetHeight) / 2;
      else if (top < scroller.scrollTop) scroller.scrollTop = top;
      else if (bottom > scroller.scrollTop + scroller.clientHeight) scroller.scrollTop = bottom - scroller.clientHeight;
    }
    reveal.current = null;
  });

  // The list stands where the button was: a window drawn anew, or a view
  // scrolled under it, closes it, as the engine's own list closes.
  useEffect(() => {
    if (!open) return undefined;
    const away = () => close(false);
    const scrolled = (event: Event) => {
      if (!(event.target instanceof Node && popup.current?.contains(event.target))) away();
    };
    window.addEventListener('resize', away);
    document.addEventListener('scroll', scrolled, true);
    return () => {
      window.removeEventListener('resize', away);
      document.removeEventListener('scroll', scrolled, true);
    };
  }, [open]);

  const onButtonKey = (event: KeyboardEvent<HTMLElement>) => {
    onKeyDown?.(event);
    if (event.defaultPrevented || event.ctrlKey || event.metaKey) return;
    const { key } = event;
    if (!event.altKey && (key === 'Enter' || (key === ' ' && !typing()))) {
      event.preventDefault();
      openList();
      return;
    }
    // Alt with an arrow moves as the arrow does.
    if (event.altKey && key !== 'ArrowDown' && key !== 'ArrowUp') return;
    let to = stepTo(key, chosen, options.length);
    if (to === null) {
      // Not a character typed.
      if (key.length !== 1) return;
      to = search(key, chosen);
    }
    event.preventDefault();
    if (to !== null) choose(to);
  };

  const onListKey = (event: KeyboardEvent<HTMLElement>) => {
    if (event.ctrlKey || event.metaKey || !place) return;
    const { key } = event;
    if (key === 'Escape' || key === 'Tab') {
      // Kept from the sheet around it, which Escape would close.
      event.preventDefault();
      event.stopPropagation();
      close(true);
      return;
    }
    if (event.altKey) return;
    if (key === 'Enter' || (key === ' ' && !typing())) {
      event.preventDefault();
      pick(at);
      return;
    }
    const page = Math.max(1, Math.floor(place.height / OPTION_ROW_PX) - 1);
    const to = stepTo(key, at, options.length, page) ?? (key.length === 1 ? search(key, at) : null);
    if (to === null && key.length !== 1) return;
    event.preventDefault();
    if (to !== null) moveTo(to);
  };

  // A press anywhere else (the focus going) closes the list.
  const onListBlur = (event: FocusEvent<HTMLElement>) => {
    if (!(event.relatedTarget instanceof Node && popup.current?.contains(event.relatedTarget))) close(false);
  };

  const rowProps = (row: number) => {
    const i = optionAt[row]!;
    if (i < 0) return { role: 'presentation', className: 'list-select-group', 'aria-posinset': undefined, 'aria-setsize': undefined };
    return {
      role: 'option',
      id: `${id}-${i}`,
      className: 'list-select-option',
      'aria-selected': i === chosen,
      'aria-posinset': i + 1,
      'aria-setsize': options.length,
      ...(i === at ? { 'data-active': '' } : {}),
      onClick: () => pick(i),
      onMouseMove: () => {
        if (i !== at) setActive({ index: i, value: options[i]!.value });
      },
    };
  };

  return (
    <>
      <button
        ref={button}
        type="button"
        role="combobox"
        className={className ? `list-select ${className}` : 'list-select'}
        aria-label={label}
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-controls={open ? `${id}-list` : undefined}
        title={tooltip(title)}
        disabled={disabled}
        onMouseDown={(event) => {
          if (event.button !== 0) return;
          // As the engine's select: the list opens as the button goes down.
          event.preventDefault();
          if (open) close(true);
          else {
            button.current?.focus({ preventScroll: true });
            openList();
          }
        }}
        onKeyDown={onButtonKey}
        onContextMenu={onContextMenu}
      >
        <span className="list-select-text">{options[chosen]?.label ?? ''}</span>
        {chevron && <ChevronDownIcon className="list-select-chevron" />}
      </button>
      {open && (
        <div
          ref={popup}
          className="list-select-popup"
          style={{ left: place.left, top: place.top, width: place.width, maxHeight: place.height }}
          // The keys stay in the list while the pointer scrolls it.
          onMouseDown={(event) => event.preventDefault()}
        >
          <WindowedList
            className="list-select-options"
            label={label}
            count={optionAt.length}
            itemPx={OPTION_ROW_PX}
            focus="list"
            keep={at < 0 ? null : rowOf[at]!}
            scroller={popup}
            listAttributes={{ id: `${id}-list`, role: 'listbox', 'aria-activedescendant': at < 0 ? undefined : `${id}-${at}`, onKeyDown: onListKey, onBlur: onListBlur }}
            itemProps={rowProps}
            renderItem={(row) => {
              const i = optionAt[row]!;
              return i < 0 ? options[optionAt[row + 1]!]!.group : <EndKeptText text={labelOf(i)} />;
            }}
          />
        </div>
      )}
    </>
  );
}
