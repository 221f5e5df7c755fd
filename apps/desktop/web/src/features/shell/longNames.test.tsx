// Names of 100,000 characters, as an imported or shared document may carry
// them: the window's toolkit lays a tooltip out whole, and the engine a
// line's text, so each shows only as much as its bound, and a row or tab is
// called by what it shows.

import { act, fireEvent, screen } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import type { FakeShell } from '../../test/fakeShell';
import { useTabsStore } from '../../state';
import { LINE_CHARS, lineText, TOOLTIP_CHARS, tooltip } from '../../toolkit';
import { fakeCore, renderShell, settle } from './shellFixture';

let core: FakeShell;
afterEach(() => core.uninstall());

const named = (what: string) => `${what} ${'name '.repeat(20_000)}`.slice(0, 100_000);

it('shows a name of 100,000 characters in the tree, a tab, the runner, the switcher and the environments as far as a line and a tooltip show one', async () => {
  const request = named('Request');
  const environment = named('Environment');
  core = fakeCore({
    projects: [{ id: 'p1', name: named('Project'), shapes: [request, 'Short'] }],
    answers: { list_environments: [{ id: 'e1', name: environment, projectId: 'p1', variables: [], verifyTls: true }] },
  });
  await renderShell(core);
  // Called by the name as far as its row shows it.
  fireEvent.click(screen.getByRole('treeitem', { name: `GET ${lineText(request)}` }).querySelector('.tree-row')!);
  await settle();
  act(() => useTabsStore.getState().openView({ kind: 'runner', projectId: 'p1' }));
  await settle();

  const shown = (css: string) => {
    const element = document.querySelector(css);
    return element && { text: element.textContent!.length, title: (element.closest('[title]') as HTMLElement | null)?.title ?? null };
  };
  expect({
    tree: shown('[role=treeitem] .tree-name'),
    tab: shown('.open-tab-button .open-tab-title'),
    runner: shown('.runner-request span'),
  }).toEqual({
    tree: { text: LINE_CHARS, title: tooltip(request) },
    tab: { text: LINE_CHARS, title: tooltip(request) },
    runner: { text: lineText(`GET ${request}`).length, title: tooltip(`GET ${request}`) },
  });
  expect(screen.getAllByRole('tab', { name: `GET ${lineText(request)}` })).toHaveLength(1);
  const longest = () => Math.max(...Array.from(document.querySelectorAll('[title]'), (e) => e.getAttribute('title')!.length));
  expect(longest()).toBe(TOOLTIP_CHARS + 1);

  act(() => useTabsStore.getState().openView({ kind: 'environments', projectId: 'p1' }));
  await settle();
  expect(shown('.env-nav-item .env-nav-name')).toEqual({ text: LINE_CHARS, title: tooltip(environment) });
  expect(longest()).toBe(TOOLTIP_CHARS + 1);
});
