import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { failWith } from '../../test/fakeShell';
import type { FakeShell } from '../../test/fakeShell';
import type { RequestItem, RequestRun } from '../../model';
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

const jsonRun = (request: RequestItem, body: string): RequestRun => ({
  requestId: request.id,
  requestName: request.name,
  prepared: { method: 'GET', url: 'http://127.0.0.1:1/items', headers: [], body: { mode: 'none' } },
  response: { status: 200, statusText: 'OK', headers: [['content-type', 'application/json']], body: btoa(body), timeMs: 3, sizeBytes: body.length },
  error: null,
  tests: [],
  console: [],
  preScriptError: null,
  testScriptError: null,
});

// A tab's view is drawn anew whenever the tab is shown; what it derives from
// the response's body alone (its text, the JSON view's lines) is done once
// per run, and a new run takes the place of the old one's.
it('decodes and formats a response once however often its tab is shown again, and anew for the next run', async () => {
  core = fakeCore({ projects: [{ id: 'p1', name: 'Shop', shapes: ['Items', 'Users'] }], answers: { get_local_values: {} } });
  await renderShell(core);
  const [items, users] = useProjectsStore.getState().projects['p1']!.items as RequestItem[];
  act(() => {
    useTabsStore.getState().open('p1', users!);
    useTabsStore.getState().open('p1', items!);
    useTabsStore.getState().setRun(items!.id, jsonRun(items!, '[{"id":1}]'));
  });
  const decode = vi.spyOn(TextDecoder.prototype, 'decode');
  const shown = () => screen.getByRole('region', { name: 'Response body' }).textContent;
  try {
    expect(shown()).toContain('"id": 1');
    const first = decode.mock.calls.length;
    for (let i = 0; i < 3; ++i) {
      act(() => useTabsStore.getState().activate(users!.id));
      act(() => useTabsStore.getState().activate(items!.id));
      expect(shown()).toContain('"id": 1');
    }
    expect(decode.mock.calls.length).toBe(first);

    const before = useTabsStore.getState().tabs.find((t) => t.key === items!.id);
    act(() => useTabsStore.getState().setRun(items!.id, jsonRun(items!, '[{"id":2}]')));
    expect(shown()).toContain('"id": 2');
    const after = useTabsStore.getState().tabs.find((t) => t.key === items!.id);
    expect(after?.kind === 'request' && before?.kind === 'request' && after.derived !== before.derived).toBe(true);
    expect(decode.mock.calls.length).toBe(first + 1);
  } finally {
    decode.mockRestore();
  }
});
