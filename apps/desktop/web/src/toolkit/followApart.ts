// For text fields that show what is typed in another field (the Params rows
// of the URL). When a script changes a text field's text, the engine lays
// it out as that field alone while nothing else waits to be laid out; laid
// out together with another change (the key just typed), it costs a layout
// of all that holds the field: a whole table and the panes beside it, tens
// of milliseconds a key with a response shown. So the follower takes a
// change made elsewhere in a render of its own, once what is waiting is
// laid out, and is laid out at once after it, before the next key comes.
// A value the follower gave itself (`own`) shows at once: the field typed
// in keeps what it holds.

import { useLayoutEffect, useRef, useState } from 'react';

// What waits to be laid out is laid out now.
const layOut = () => void document.documentElement.getBoundingClientRect();

export function useFollowApart<T>(value: T, own: (value: T) => boolean): T {
  const [shown, setShown] = useState(value);
  const following = useRef(false);
  const mine = shown !== value && own(value);
  if (mine) setShown(value);
  useLayoutEffect(() => {
    if (following.current) {
      following.current = false;
      layOut();
    }
    if (shown === value) return;
    layOut();
    following.current = true;
    setShown(value);
  }, [shown, value]);
  return mine ? value : shown;
}
