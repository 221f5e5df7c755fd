import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { ListSelect, NATIVE_OPTIONS_MOST } from './ListSelect';
import type { ListOption } from './ListSelect';
import { findByPrefix, stepTo } from './optionKeys';

const MANY = 100000;

// "Local" projects 0 to half-1, then "Team" ones, then two actions: the
// switcher's shape. Names count up with six digits, so they sort as listed.
function projects(count: number): ListOption[] {
  const half = count / 2;
  const options: ListOption[] = [];
  for (let i = 0; i < count; ++i) {
    options.push({ value: `p${i}`, label: `Project ${String(i).padStart(6, '0')}`, group: i < half ? 'Local' : 'Team' });
  }
  options.push({ value: 'new', label: 'New project…' }, { value: 'import', label: 'Import…' });
  return options;
}

let picks: string[] = [];

function Chooser({ options, first }: { options: ListOption[]; first: string }) {
  const [value, setValue] = useState(first);
  return (
    <ListSelect
      label="Project"
      value={value}
      options={options}
      onChoose={(v) => {
        picks.push(v);
        // The actions are not a choice that stays, as in the switcher.
        if (v.startsWith('p')) setValue(v);
      }}
    />
  );
}

const button = () => screen.getByRole('combobox', { name: 'Project' });
const listbox = () => screen.queryByRole('listbox', { name: 'Project' });
const key = (k: string, init: object = {}) => act(() => void fireEvent.keyDown(document.activeElement!, { key: k, ...init }));
const activeText = () => document.getElementById(listbox()!.getAttribute('aria-activedescendant')!)?.textContent;

describe('a select of options that come from data', () => {
  it('is the engine’s own select up to its bound, a run of options of one group under its name', () => {
    picks = [];
    const options = projects(NATIVE_OPTIONS_MOST - 2);
    render(<Chooser options={options} first="p1" />);
    const select = button() as HTMLSelectElement;
    expect(select.tagName).toBe('SELECT');
    expect([...select.querySelectorAll('optgroup')].map((g) => [g.label, g.children.length])).toEqual([
      ['Local', 499],
      ['Team', 499],
    ]);
    expect([...select.options].map((o) => o.textContent)).toEqual(options.map((o) => o.label));
    expect(select.value).toBe('p1');
    fireEvent.change(select, { target: { value: 'import' } });
    expect(picks).toEqual(['import']);
  });

  it('past it, a button that reads as the select and whose keys choose as the closed select’s do', () => {
    picks = [];
    render(<Chooser options={projects(MANY)} first="p2" />);
    expect(button().tagName).toBe('BUTTON');
    expect([button().textContent, button().getAttribute('aria-expanded'), listbox()]).toEqual(['Project 000002', 'false', null]);
    act(() => button().focus());
    for (const [k, want, init] of [
      ['ArrowDown', 'p3'],
      ['ArrowUp', 'p2'],
      ['ArrowDown', 'p3', { altKey: true }],
      ['PageDown', 'p6'],
      ['PageUp', 'p3'],
      ['Home', 'p0'],
      // A letter steps through the options that begin with it.
      ['p', 'p1'],
      ['End', 'import'],
    ] as const) {
      key(k, init);
      expect([k, picks.at(-1)]).toEqual([k, want]);
    }
    expect(button().textContent).toBe('Project 000001');
    expect(listbox()).toBeNull();
  });

  it('opens a windowed list on the chosen option, whose keys move, find by prefix and choose, headings passed over', () => {
    picks = [];
    render(<Chooser options={projects(MANY)} first={`p${MANY / 2 - 1}`} />);
    act(() => button().focus());
    key(' ');
    const list = listbox()!;
    expect([button().getAttribute('aria-expanded'), document.activeElement]).toEqual(['true', list]);
    // A window of rows, not every option, the chosen one among them.
    expect(list.querySelectorAll('li').length).toBeLessThan(100);
    expect(activeText()).toBe('Project 049999');
    expect(within(list).getByRole('option', { selected: true }).textContent).toBe('Project 049999');
    // The next option is past the heading of the next group.
    key('ArrowDown');
    expect(activeText()).toBe('Project 050000');
    // Headings are not options.
    const heading = list.querySelector('.list-select-group')!;
    expect([heading.textContent, heading.getAttribute('role'), within(list).getAllByRole('option').some((o) => o === heading)]).toEqual(['Local', 'presentation', false]);
    key('ArrowUp');
    key('End');
    expect(activeText()).toBe('Import…');
    // Letters typed one after another make one prefix.
    for (const c of 'Project 07') key(c);
    expect(activeText()).toBe('Project 070000');
    key('ArrowDown');
    expect(picks).toEqual([]);
    key('Enter');
    expect([picks, listbox(), document.activeElement, button().textContent]).toEqual([['p70001'], null, button(), 'Project 070001']);
  });

  it('closes on Escape without choosing, the sheet around it kept open; a click on an option chooses it', () => {
    picks = [];
    let escapes = 0;
    render(
      <div onKeyDown={(event) => void (event.key === 'Escape' && ++escapes)}>
        <Chooser options={projects(MANY)} first="p5" />
      </div>,
    );
    act(() => button().focus());
    key('Enter');
    key('ArrowDown');
    key('Escape');
    expect([picks, listbox(), document.activeElement, escapes]).toEqual([[], null, button(), 0]);
    act(() => void fireEvent.mouseDown(button(), { button: 0 }));
    const option = within(listbox()!).getByText('Project 000009');
    act(() => void fireEvent.click(option));
    expect([picks, listbox(), button().textContent]).toEqual([['p9'], null, 'Project 000009']);
  });
});

// A shared project, its mark before its name, after local copies named
// after it: `count` options in all (the engine's select or the page's list).
function withCopies(count: number): ListOption[] {
  const copies: ListOption[] = [
    { value: 'c1', label: 'Orders API (conflicted copy 2026-01-01 12:00)', group: 'Copies' },
    { value: 'c2', label: 'Orders API (conflicted copy 2026-01-02 09:15)', group: 'Copies' },
    { value: 'shared', label: '🔗 Orders API', group: 'Orders', find: 'Orders API' },
  ];
  return [...copies, ...projects(count - copies.length - 2)];
}

describe('options found by their name', () => {
  it.each([
    ['the engine’s select', NATIVE_OPTIONS_MOST],
    ['the page’s list', NATIVE_OPTIONS_MOST + 10],
  ])('in %s, typed letters find the name past a mark before it, and a longer prefix the copy', (_name, count) => {
    picks = [];
    render(<Chooser options={withCopies(count)} first="p1" />);
    act(() => button().focus());
    const typed = (text: string) => [...text].map((c) => fireEvent.keyDown(document.activeElement!, { key: c }));
    // A space among the letters is one of them; alone it is left to the select.
    expect(typed('Orders API')).toEqual([...'Orders API'].map(() => false));
    expect(picks.at(-1)).toBe('shared');
    const later = Date.now() + 2000;
    const now = vi.spyOn(Date, 'now').mockReturnValue(later);
    try {
      expect(typed(' ')).toEqual([count > NATIVE_OPTIONS_MOST ? false : true]);
      if (count > NATIVE_OPTIONS_MOST) key('Escape');
      now.mockReturnValue(later + 2000);
      typed('Orders API (conflicted copy 2026-01-02');
      expect(picks.at(-1)).toBe('c2');
    } finally {
      now.mockRestore();
    }
  });

  it('in the page’s list, shows the end of a long option apart from its start', () => {
    render(<Chooser options={withCopies(NATIVE_OPTIONS_MOST + 10)} first="c1" />);
    act(() => button().focus());
    key('Enter');
    const ends = within(listbox()!)
      .getAllByRole('option')
      .filter((o) => o.textContent?.includes('(conflicted copy'))
      .map((o) => [o.textContent, o.querySelector('.end-kept-end')?.textContent]);
    expect(ends).toEqual([
      ['Orders API (conflicted copy 2026-01-01 12:00)', ' 2026-01-01 12:00)'],
      ['Orders API (conflicted copy 2026-01-02 09:15)', ' 2026-01-02 09:15)'],
    ]);
  });
});

describe('the select’s keys', () => {
  it('step as the engine’s select does, and find by prefix from the option after the current one', () => {
    expect(
      [
        ['ArrowDown', 4],
        ['ArrowUp', 4],
        ['Home', 4],
        ['End', 4],
        ['PageDown', 4],
        ['PageUp', 4],
        ['ArrowDown', 9],
        ['ArrowDown', -1],
        ['ArrowUp', -1],
        ['a', 4],
      ].map(([k, from]) => stepTo(k as string, from as number, 10)),
    ).toEqual([5, 3, 0, 9, 7, 1, 9, 0, 0, null]);
    const labels = ['Alpha', 'Beta', 'Bravo', ' charlie', 'Delta', 'beta 2', 'Delt'];
    const find = (from: number, prefix: string) => findByPrefix((i) => labels[i]!, labels.length, from, prefix);
    expect([find(2, 'b'), find(5, 'b'), find(1, 'bbb'), find(1, 'be'), find(1, 'bet'), find(0, 'C'), find(0, 'x'), find(-1, 'a'), find(0, 'del'), find(4, 'delt')]).toEqual([
      5, 1, 2, 1, 1, 3, null, 0, 4, 6,
    ]);
  });
});
