// Documents drawn apart from the page: the shell lays them out and paints
// them in a web process of its own and hands back pictures, so that no
// document, however heavy to lay out, paint or animate, holds this page.

import { shellPort } from '../platform';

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

// Opens a document in place of the one drawn before; images by address
// are fetched only with `remoteImages`. Answers its id.
export function openDrawing(html: string, remoteImages: boolean): Promise<number> {
  return shellPort()
    .operation('preview.open', { html, remoteImages })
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
