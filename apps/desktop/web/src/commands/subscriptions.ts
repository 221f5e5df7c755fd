// Subscriptions of a view that may go away before the shell has confirmed
// them: confirmed removers are held while the view lives and all called when
// it goes; one confirmed after that is called at once.

import { useEffect, useRef } from 'react';
import type { Unlisten } from '../contract';

export class Subscriptions {
  private held: Unlisten[] = [];
  private closed = false;

  add(pending: Promise<Unlisten>): void {
    pending.then(
      (remove) => {
        if (this.closed) remove();
        else this.held.push(remove);
      },
      () => {
        // A listener the shell refused has nothing to remove.
      },
    );
  }

  close(): void {
    this.closed = true;
    const held = this.held;
    this.held = [];
    for (const remove of held) remove();
  }
}

// Subscribes while the calling view is mounted; `subscribe` gets the
// view's latest handler on every event.
export function useSubscription<H extends (...args: never[]) => void>(
  subscribe: (handler: H) => Promise<Unlisten>,
  handler: H,
): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    const subscriptions = new Subscriptions();
    subscriptions.add(subscribe(((...args: Parameters<H>) => latest.current(...args)) as H));
    return () => subscriptions.close();
  }, [subscribe]);
}
