import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import { failWith } from '../../test/fakeShell';
import type { FakeShell } from '../../test/fakeShell';
import type { RequestItem } from '../../model';
import { useProjectsStore, useTabsStore } from '../../state';
import { fakeCore, renderShell } from './shellFixture';

let core: FakeShell;
afterEach(() => core.uninstall());

// The views of tabs load when the first tab opens; what is asked of the tab
// meanwhile is not lost.
it('keeps the hint while the views of tabs load, and a send given meanwhile reaches the request once its view is drawn', async () => {
  core = fakeCore({
    projects: [{ id: 'p1', name: 'Shop', shapes: ['Login'] }],
    answers: { get_local_values: {}, send_request: failWith({ code: 'internal', message: 'no network' }) },
  });
  await renderShell(core, { loadViews: false });
  const item = useProjectsStore.getState().projects['p1']!.items[0] as RequestItem;
  act(() => useTabsStore.getState().open('p1', item));
  expect(screen.getByText('Open a request from the sidebar, or create one with the + button.').className).toBe('shell-hint');
  expect(document.querySelector('.shell-view')).toBeNull();
  fireEvent.keyDown(window, { key: 'Enter', ctrlKey: true });
  // The views' modules load for the first time here, which beside other
  // work on every core takes longer than a wait's usual second.
  await waitFor(() => expect(document.querySelector('.shell-view')?.getAttribute('data-tab-kind')).toBe('request'), { timeout: 20000 });
  await waitFor(() => expect(core.calls.filter((c) => c.name === 'send_request').map((c) => (c.args as { draft: RequestItem }).draft.id)).toEqual([item.id]));
});
