// A component whose code is fetched when it is first drawn, or earlier
// through `preload`: the page's first view goes without the code of views
// that only a user's action opens (the editors above all), which is that
// much less script to read and run before it shows.
//
// Until its code is there the component draws nothing; from then on it is
// the loaded component itself, drawn at once like any other, so that
// code which preloads (on a user's first input, say) sees no difference.

import { useEffect, useReducer } from 'react';
import type { ComponentType, ReactNode } from 'react';

export interface DeferredComponent<P> {
  (props: P): ReactNode;
  // Fetches the code once; the promise settles when it is there.
  preload: () => Promise<void>;
}

export function deferred<P extends object>(load: () => Promise<ComponentType<P>>): DeferredComponent<P> {
  let loaded: ComponentType<P> | null = null;
  let loading: Promise<void> | null = null;
  const preload = () => {
    loading ??= load().then(
      (component) => {
        loaded = component;
      },
      (failure: unknown) => {
        // The next draw or preload tries again.
        loading = null;
        throw failure;
      },
    );
    return loading;
  };

  function Deferred(props: P) {
    const [, redraw] = useReducer((n: number) => n + 1, 0);
    useEffect(() => {
      if (loaded) return undefined;
      let live = true;
      // A failure is left to show as the page's unhandled rejection.
      void preload().then(() => {
        if (live) redraw();
      });
      return () => {
        live = false;
      };
    }, []);
    const Loaded = loaded;
    return Loaded ? <Loaded {...props} /> : null;
  }
  return Object.assign(Deferred, { preload });
}
