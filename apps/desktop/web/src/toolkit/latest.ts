// Asynchronous work of a view whose answers may come late: an answer counts
// only while the work it belongs to is the latest, so a slow answer for
// earlier inputs never overwrites a newer one, and none arrives after the
// view has gone.

import { useCallback, useEffect, useRef } from 'react';
import type { DependencyList } from 'react';

// Wraps a callback of work that starts now (an answer's handler): it runs
// only while that work is still the latest, else does nothing.
export type Latest = <A extends unknown[]>(callback: (...args: A) => void) => (...args: A) => void;

const guard =
  (generation: { current: number }, mine: number): Latest =>
  (callback) =>
  (...args) => {
    if (generation.current === mine) callback(...args);
  };

// An effect that starts asynchronous work, run again whenever deps change;
// `start` wraps the answers' handlers with `latest`, and may return a
// cleanup as an effect does. The work of one run stops counting once deps
// change or the view goes. The hook's own `latest` is for work started
// later, from an event (a "load more"): it counts while the effect's run of
// that moment is the latest.
export function useLatestEffect(start: (latest: Latest) => void | (() => void), deps: DependencyList): Latest {
  const generation = useRef(0);
  useEffect(() => {
    const stop = start(guard(generation, ++generation.current));
    return () => {
      ++generation.current;
      stop?.();
    };
    // The caller's deps are the effect's.
  }, deps);
  return useCallback<Latest>((callback) => guard(generation, generation.current)(callback), []);
}
