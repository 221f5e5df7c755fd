import { act, fireEvent, render } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { WindowedList } from './WindowedList';

const MANY = 100000;

// A list of buttons, item i reading "item i", the chosen one pressed.
function Buttons({ count, itemPx, first = null }: { count: number; itemPx: number | Float64Array; first?: number | null }) {
  const [chosen, setChosen] = useState<number | null>(first);
  return (
    <WindowedList
      label="Items"
      count={count}
      itemPx={itemPx}
      focus="items"
      current={chosen}
      renderItem={(i, control, span) => (
        <button type="button" {...control} aria-pressed={i === chosen} data-span={`${span.from}-${span.to}`} onClick={() => setChosen(i)}>
          item {i}
        </button>
      )}
    />
  );
}

const drawn = (list: Element) => [...list.querySelectorAll('li[aria-posinset]')].map((li) => Number(li.getAttribute('aria-posinset')));
const spacers = (list: Element) => [...list.querySelectorAll('li[aria-hidden]')].map((li) => (li as HTMLElement).style.height);
const tabStops = (list: Element) => [...list.querySelectorAll('button[tabindex="0"]')].map((b) => b.textContent);
const focusedText = () => document.activeElement?.textContent;
const key = (k: string) => fireEvent.keyDown(document.activeElement!, { key: k });

describe('a windowed list', () => {
  it('draws only the items in view and a margin, each with its place, between spacers of the rest', () => {
    // Unmeasured, the list counts as 800 px high: 40 rows and 30 after.
    const { container } = render(<Buttons count={MANY} itemPx={20} />);
    const list = container.querySelector('ul')!;
    expect(drawn(list)).toEqual(Array.from({ length: 70 }, (_, i) => i + 1));
    expect(list.querySelector('li')!.getAttribute('aria-setsize')).toBe(String(MANY));
    expect(spacers(list)).toEqual([`${(MANY - 70) * 20}px`]);
    expect(list.getAttribute('data-count')).toBe(String(MANY));
  });

  it('is one tab stop, on the chosen item; the keys move the focus among the items and reach both ends', () => {
    const { container } = render(<Buttons count={MANY} itemPx={20} first={5} />);
    const list = container.querySelector('ul')!;
    expect(tabStops(list)).toEqual(['item 5']);
    act(() => (list.querySelector('[data-index="5"]') as HTMLElement).focus());
    for (const [k, want] of [
      ['ArrowDown', 'item 6'],
      ['ArrowUp', 'item 5'],
      ['PageDown', 'item 44'],
      ['PageUp', 'item 5'],
      ['Home', 'item 0'],
      ['ArrowUp', 'item 0'],
      ['End', `item ${MANY - 1}`],
      ['ArrowDown', `item ${MANY - 1}`],
    ] as const) {
      act(() => key(k));
      expect([k, focusedText()]).toEqual([k, want]);
      expect(tabStops(list)).toEqual([want]);
    }
    // The focused item is drawn apart from the window, the spacers around
    // it standing for exactly the items left out.
    expect(drawn(list).at(-1)).toBe(MANY);
    expect(spacers(list)).toEqual([`${(MANY - 71) * 20}px`]);
    // Enter presses the focused button, which becomes the chosen one.
    act(() => fireEvent.click(document.activeElement!));
    expect(list.querySelector('[aria-pressed="true"]')?.textContent).toBe(`item ${MANY - 1}`);
  });

  it('keeps the tab stop where a click put the focus, and follows a new choice made elsewhere', () => {
    function Chosen() {
      const [current, setCurrent] = useState(0);
      return (
        <>
          <button type="button" onClick={() => setCurrent(50)}>
            choose 50
          </button>
          <WindowedList count={100} itemPx={20} focus="items" current={current} renderItem={(i, control) => <button {...control}>item {i}</button>} />
        </>
      );
    }
    const { container, getByText } = render(<Chosen />);
    const list = container.querySelector('ul')!;
    act(() => (list.querySelector('[data-index="3"]') as HTMLElement).focus());
    expect(tabStops(list)).toEqual(['item 3']);
    act(() => fireEvent.click(getByText('choose 50')));
    expect(tabStops(list)).toEqual(['item 50']);
  });

  it('of items of differing heights draws those in view, and the part in view of one very high', () => {
    // Item 1 is 100,000 px high, the others 20 px.
    const starts = new Float64Array(11);
    for (let i = 0; i < 10; ++i) starts[i + 1] = starts[i]! + (i === 1 ? 100000 : 20);
    const { container } = render(<Buttons count={10} itemPx={starts} />);
    const list = container.querySelector('ul')!;
    expect(drawn(list)).toEqual([1, 2]);
    // 800 px in view and 600 px after: item 1 from its top to 1,380 px.
    expect(list.querySelector('[data-index="1"]')!.getAttribute('data-span')).toBe('0-1380');
    expect(spacers(list)).toEqual([`${8 * 20}px`]);
  });

  it('of plain items is a tab stop itself', () => {
    const { container } = render(<WindowedList label="Times" count={MANY} itemPx={18} focus="list" renderItem={(i) => `time ${i}`} />);
    const list = container.querySelector('ul')!;
    expect([list.tabIndex, list.querySelector('li')!.textContent]).toEqual([0, 'time 0']);
  });
});
