// Parts of the page that its first view does without (the code editor, the
// views of tabs): each is a script of its own, fetched and run the first
// time a view asks for it, so that the start parses and holds only what
// the first view shows.

import { useState } from 'react';
import { useLatestEffect } from './latest';

export interface Chunk<T> {
  // The part's module once it has loaded, else null.
  readonly module: T | null;
  // Loads the part once; every call answers with the same module. A load
  // that failed is tried again at the next call.
  load(): Promise<T>;
}

export function chunk<T>(importer: () => Promise<T>): Chunk<T> {
  let loading: Promise<T> | null = null;
  const part: { module: T | null; load(): Promise<T> } = {
    module: null,
    load() {
      loading ??= importer().then(
        (module) => (part.module = module),
        (failure: unknown) => {
          loading = null;
          throw failure;
        },
      );
      return loading;
    },
  };
  return part;
}

// The part's module for a view: at once when it has loaded before, else
// null until it has, and the view is drawn again then. Nothing is loaded
// while `wanted` is false.
export function useChunk<T>(part: Chunk<T>, wanted = true): T | null {
  const [module, setModule] = useState(part.module);
  useLatestEffect(
    (latest) => {
      if (!wanted || part.module) return;
      part.load().then(
        latest((loaded: T) => setModule(() => loaded)),
        // The view keeps what it shows meanwhile; it asks again when it is
        // next drawn anew.
        () => {},
      );
    },
    [part, wanted],
  );
  return module ?? part.module;
}
