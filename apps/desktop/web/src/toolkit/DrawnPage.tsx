// A document shown as pictures of it drawn apart from the page (see
// drawing.ts). The box scrolls over the document's whole size, and each
// scroll or change of size asks for the picture of the part then in view;
// one drawing at a time, the latest wanted next. Until the first picture
// of a document arrives the box is busy. A document whose drawing process
// stopped (it passed its memory bound, say) is not asked for again: the
// view says so in the box's place until another document comes, or, with
// a `stop` its caller keeps, whenever it is shown again.

import { useEffect, useRef, useState } from 'react';
import { closeDrawing, DRAWING_STOPPED, drawingStopped, drawPart, openDrawing, pictureLoaded } from './drawing';
import type { Drawing, DrawingStop, Viewport } from './drawing';

export interface DrawnPageProps {
  html: string;
  remoteImages: boolean;
  // The box's accessible name and classes.
  label: string;
  className: string;
  onDrawn?: (drawing: Drawing) => void;
  // Where the stop of its drawing process is remembered; without it, for
  // as long as the document is shown.
  stop?: DrawingStop;
}

const same = (a: Viewport | null, b: Viewport) => a !== null && a.width === b.width && a.height === b.height && a.x === b.x && a.y === b.y;

export function DrawnPage({ html, remoteImages, label, className, onDrawn, stop }: DrawnPageProps) {
  const box = useRef<HTMLDivElement>(null);
  // The last picture with the document it shows: a new document shows
  // none of the one before, while the same document drawn again with its
  // images keeps its picture until the next one comes.
  const [shown, setShown] = useState<{ html: string; drawing: Drawing } | null>(null);
  const [stopped, setStopped] = useState<string | null>(null);
  const drawn = useRef(onDrawn);
  drawn.current = onDrawn;

  useEffect(() => {
    // None while it says its document stopped.
    const element = box.current;
    if (!element) return;
    let id: number | null = null;
    let ended = false;
    let drawing = false;
    let asked: Viewport | null = null;
    const inView = (): Viewport => ({
      width: element.clientWidth,
      height: element.clientHeight,
      x: Math.round(element.scrollLeft),
      y: Math.round(element.scrollTop),
    });
    const ask = () => {
      if (ended || id === null || drawing) return;
      const wanted = inView();
      // A box not laid out (a hidden panel) has nothing to show.
      if (wanted.width === 0 || wanted.height === 0 || same(asked, wanted)) return;
      drawing = true;
      asked = wanted;
      drawPart(id, wanted)
        // A picture's bytes fetched and decoded before it takes the place
        // of the one shown: the engine otherwise draws nothing in the box
        // until the new one has loaded, a blank flash at every scroll.
        .then((picture) => pictureLoaded(picture.picture).then(() => picture))
        .then(
          (picture) => {
            drawing = false;
            if (ended) return;
            setShown({ html, drawing: picture });
            drawn.current?.(picture);
            ask();
          },
          // Another document took its place: the next scroll or change of
          // size asks again.
          (failure: unknown) => {
            drawing = false;
            if (ended || !drawingStopped(failure)) return;
            ended = true;
            if (stop) stop.stopped = true;
            setStopped(html);
          },
        );
    };
    openDrawing(html, remoteImages).then(
      (opened) => {
        if (ended) {
          void closeDrawing(opened).catch(() => {});
          return;
        }
        id = opened;
        ask();
      },
      () => {},
    );
    const resized = typeof ResizeObserver === 'function' ? new ResizeObserver(ask) : null;
    resized?.observe(element);
    element.addEventListener('scroll', ask, { passive: true });
    return () => {
      ended = true;
      resized?.disconnect();
      element.removeEventListener('scroll', ask);
      if (id !== null) void closeDrawing(id).catch(() => {});
    };
  }, [html, remoteImages, stop]);

  if (stop ? stop.stopped : stopped === html) return <p className="hint drawing-stopped">{DRAWING_STOPPED}</p>;
  const picture = shown?.html === html ? shown.drawing : null;
  return (
    // Focusable, so that its keys scroll it as they scrolled a frame.
    <div ref={box} className={`drawn-page ${className}`} role="img" aria-label={label} aria-busy={picture === null} tabIndex={0}>
      {picture && (
        <div className="drawn-page-extent" style={{ width: picture.documentWidth, height: picture.documentHeight }}>
          <img src={picture.picture} alt="" style={{ left: picture.x, top: picture.y, width: picture.width, height: picture.height }} />
        </div>
      )}
    </div>
  );
}
