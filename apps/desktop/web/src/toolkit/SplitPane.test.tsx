import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { PREF_KEYS } from '../platform';
import { CODE_PANEL_PANE, requestPane, SIDEBAR_PANE } from './panes';
import type { PaneSpec } from './panes';
import { SplitPane } from './SplitPane';

const view = (pane: PaneSpec, collapsed = false) => (
  <SplitPane pane={pane} collapsed={collapsed} first={<p>first</p>} second={<p>second</p>} />
);
const handle = () => screen.getByRole('separator');
const size = () => Number(handle().getAttribute('aria-valuenow'));
const stored = (id: string) => window.localStorage.getItem(PREF_KEYS.splitPrefix + id);
const pointer = (type: string, x: number, y: number) =>
  fireEvent(type === 'pointerdown' ? handle() : window, new MouseEvent(type, { bubbles: true, button: 0, clientX: x, clientY: y }));

describe('SplitPane', () => {
  it('describes itself to assistive technology and the stylesheet', () => {
    const { container } = render(view(SIDEBAR_PANE));
    const split = container.querySelector('.split') as HTMLElement;
    const sized = split.querySelector('.split-first') as HTMLElement;
    expect([split.dataset.direction, split.dataset.sized, sized.style.flex, sized.style.minWidth]).toEqual(['row', 'first', '0 1 280px', '200px']);
    // What the panes hold inherits nothing of the split's sizes: the web
    // view kept memory for every element drawn under such properties.
    expect(split.getAttribute('style')).toBeNull();
    expect(handle()).toHaveProperty('tabIndex', 0);
    expect(['aria-label', 'aria-orientation', 'aria-valuemin', 'aria-valuemax', 'data-variant'].map((a) => handle().getAttribute(a))).toEqual([
      'Resize sidebar',
      'vertical',
      '200',
      '480',
      'line',
    ]);
  });

  it('clamps a drag into the limits while it moves and stores the size on release', () => {
    render(view(SIDEBAR_PANE));
    pointer('pointerdown', 300, 10);
    pointer('pointermove', 70, 10);
    expect(size()).toBe(200);
    expect(stored('sidebar')).toBeNull();
    pointer('pointermove', 330.6, 10);
    pointer('pointerup', 330.6, 10);
    expect([size(), stored('sidebar')]).toEqual([311, '311']);
    pointer('pointermove', 500, 10);
    expect(size()).toBe(311);
  });

  it.each(([
    [SIDEBAR_PANE, 'End', 480],
    [SIDEBAR_PANE, 'Home', 200],
    [SIDEBAR_PANE, 'ArrowRight', 296],
    [SIDEBAR_PANE, 'ArrowUp', 280],
    [CODE_PANEL_PANE, 'ArrowLeft', 396],
    [CODE_PANEL_PANE, 'ArrowRight', 364],
    [requestPane('stacked'), 'ArrowDown', 316],
    [requestPane('stacked'), 'ArrowLeft', 300],
  ] as [PaneSpec, string, number][]).map(([pane, key, expected]) => [pane.id, pane, key, expected] as const))('%s with %s is %d, stored at once', (_, pane, key, expected) => {
    render(view(pane));
    fireEvent.keyDown(handle(), { key });
    expect(size()).toBe(expected);
    expect(stored(pane.id)).toBe(expected === pane.defaultSize ? null : String(expected));
  });

  it('reads the size again when the pane id changes', () => {
    window.localStorage.setItem(PREF_KEYS.splitPrefix + 'request-side', '700');
    const { rerender } = render(view(requestPane('stacked')));
    fireEvent.keyDown(handle(), { key: 'ArrowDown' });
    rerender(view(requestPane('side')));
    expect(size()).toBe(700);
    rerender(view(requestPane('stacked')));
    expect(size()).toBe(316);
  });

  it('hides the sized pane and the handle while collapsed', () => {
    render(view(SIDEBAR_PANE, true));
    expect(screen.queryByRole('separator')).toBeNull();
    expect(screen.getByText('first').parentElement!.hidden).toBe(true);
    expect(screen.getByText('second').parentElement!.hidden).toBe(false);
  });
});
