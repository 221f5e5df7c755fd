import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { useLatestEffect } from './latest';

// A promise settled by the test.
function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe('useLatestEffect', () => {
  it("takes only the latest run's answers, none after the view goes, and stops each run", async () => {
    const seen: string[] = [];
    const calls = new Map<string, ReturnType<typeof deferred<string>>>();
    const { rerender, unmount } = renderHook(
      ({ id }: { id: string }) =>
        useLatestEffect(
          (latest) => {
            const call = deferred<string>();
            calls.set(id, call);
            void call.promise.then(latest((answer) => seen.push(answer)));
            return () => seen.push(`stopped ${id}`);
          },
          [id],
        ),
      { initialProps: { id: 'a' } },
    );
    rerender({ id: 'b' });
    await act(async () => {
      calls.get('b')!.resolve('answer b');
      calls.get('a')!.resolve('answer a');
    });
    rerender({ id: 'c' });
    unmount();
    await act(async () => calls.get('c')!.resolve('answer c'));
    expect(seen).toEqual(['stopped a', 'answer b', 'stopped b', 'stopped c']);
  });

  it('takes the answer of work started from an event while the run it started under is the latest', async () => {
    const seen: string[] = [];
    const { result, rerender } = renderHook(({ id }: { id: string }) => useLatestEffect(() => undefined, [id]), { initialProps: { id: 'a' } });
    const first = deferred<string>();
    const second = deferred<string>();
    void first.promise.then(result.current((answer) => seen.push(answer)));
    await act(async () => first.resolve('more of a'));
    void second.promise.then(result.current((answer) => seen.push(answer)));
    rerender({ id: 'b' });
    await act(async () => second.resolve('late for a'));
    expect(seen).toEqual(['more of a']);
  });
});
