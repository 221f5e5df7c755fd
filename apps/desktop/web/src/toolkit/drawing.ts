// Documents drawn apart from the page: the shell lays them out and paints
// them in a web process of its own and hands back pictures, so that no
// document, however heavy to lay out, paint or animate, holds this page.

import { errorMessage, shellPort } from '../platform';

// The part of a document in view: its size, and where it is scrolled to.
export interface Viewport {
  width: number;
  height: number;
  x: number;
  y: number;
}

// A picture of that part (an address of the page's own origin), where the
// document took the scroll, the whole document's size, whether it asked
// for images by address that were held back, and the natural size of its
// first image once that loaded.
export interface Drawing extends Viewport {
  picture: string;
  documentWidth: number;
  documentHeight: number;
  imagesHeld: boolean;
  image: [number, number] | null;
}

// Documents are drawn in one of two lanes, each one document at a time in
// a process of its own: the answers' (the HTML preview, SVG images) and
// the descriptions' (their images by address), so that neither takes the
// other's place.
export type DrawingLane = 'answers' | 'descriptions';

// What a drawing fails with once the process drawing its document ended:
// past its memory bound, say. The document is not drawn again by itself.
export const DRAWING_STOPPED = 'the process drawing the document stopped';

export const drawingStopped = (failure: unknown) => errorMessage(failure) === DRAWING_STOPPED;

// Where a view remembers that the drawing of its document stopped, for as
// long as the caller keeps it (with an answer, say).
export interface DrawingStop {
  stopped: boolean;
}

// Opens a document in place of the one drawn before in its lane; images by
// address are fetched only with `remoteImages`. Answers its id.
export function openDrawing(html: string, remoteImages: boolean, lane: DrawingLane = 'answers'): Promise<number> {
  return shellPort()
    .operation('preview.open', lane === 'answers' ? { html, remoteImages } : { html, remoteImages, lane })
    .then((answer) => (answer as { id: number }).id);
}

export function drawPart(id: number, viewport: Viewport): Promise<Drawing> {
  return shellPort()
    .operation('preview.draw', { id, ...viewport })
    .then((answer) => answer as Drawing);
}

export function closeDrawing(id: number): Promise<void> {
  return shellPort()
    .operation('preview.close', { id })
    .then(() => undefined);
}

// A picture's bytes fetched and decoded: an image element given it then
// shows it at once.
export function pictureLoaded(src: string): Promise<void> {
  const image = new Image();
  image.src = src;
  return typeof image.decode === 'function' ? image.decode().catch(() => {}) : Promise.resolve();
}
