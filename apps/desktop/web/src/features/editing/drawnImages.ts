// The images by address of a rendered description, once the user asked for
// them: each is drawn apart from the page, on a document of its own in the
// descriptions' lane, and its element shows the picture drawn at the size
// it takes in the description. The page's own process never decodes an
// image from another server, whose cost nothing tells before it is decoded
// (an SVG whose uses multiply takes gigabytes from 1.6 KB); the process
// that draws it is bounded, and ended past its bound.

import { closeDrawing, DRAWING_STOPPED, drawingStopped, drawPart, openDrawing } from '../../toolkit';
import type { Drawing } from '../../toolkit';

// The pictures of one description stay within what the Image view shows
// of one answer, and within as many images as a document plausibly has.
const MOST_PIXELS = 40_000_000;
const MOST_IMAGES = 100;
// The shell's largest picture side.
const MOST_SIDE = 4096;

const attribute = (text: string) => text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');

// The image at its own size, or narrowed to the view: drawn first as wide
// as the description, for its size there (an SVG image's natural size is
// the one it is laid out at), then in a view of exactly that size.
const imageDocument = (src: string) =>
  '<!doctype html><style>html, body { margin: 0; } img { display: block; max-width: 100vw; }</style>' +
  `<img alt="" src="${attribute(src)}">`;

// The natural size scaled down to the width the description gives it and
// to the largest picture.
export function fittedSize([width, height]: [number, number], room: number): [number, number] {
  const scale = Math.min(1, (room > 0 ? room : width) / width, MOST_SIDE / width, MOST_SIDE / height);
  return [Math.max(1, Math.round(width * scale)), Math.max(1, Math.round(height * scale))];
}

function shownStopped(image: HTMLImageElement) {
  const stopped = document.createElement('span');
  stopped.className = 'hint drawing-stopped';
  stopped.textContent = DRAWING_STOPPED;
  image.replaceWith(stopped);
}

// Draws the held images inside `rendered`, one after another; answers a
// function that stops.
export function drawHeldImages(rendered: HTMLElement): () => void {
  let ended = false;
  let opened: number | null = null;
  const draw = async () => {
    let pixels = 0;
    const images = Array.from(rendered.querySelectorAll<HTMLImageElement>('img[data-held-src]')).slice(0, MOST_IMAGES);
    for (const image of images) {
      if (ended) return;
      let src: string;
      try {
        src = new URL(image.getAttribute('data-held-src')!, document.baseURI).href;
      } catch {
        continue;
      }
      let drawn: Drawing;
      try {
        opened = await openDrawing(imageDocument(src), true, 'descriptions');
        if (ended) break;
        // One row first, for the image's size.
        const room = Math.min(rendered.clientWidth, MOST_SIDE) || MOST_SIDE;
        const probed = await drawPart(opened, { width: room, height: 1, x: 0, y: 0 });
        // Not an image, or not one that loaded: it stays as it is.
        if (ended || probed.image === null) continue;
        const [width, height] = fittedSize(probed.image, room);
        if (pixels + width * height > MOST_PIXELS) return;
        pixels += width * height;
        drawn = await drawPart(opened, { width, height, x: 0, y: 0 });
      } catch (failure) {
        if (ended) break;
        // The next image is drawn by a process of its own again.
        if (drawingStopped(failure)) {
          shownStopped(image);
          continue;
        }
        // Another description took the lane: it has it.
        return;
      }
      if (ended) break;
      image.width = drawn.width;
      image.height = drawn.height;
      image.src = drawn.picture;
      // Loaded before the next drawings, after which the shell keeps the
      // picture no longer.
      if (typeof image.decode === 'function') await image.decode().catch(() => {});
    }
  };
  void draw().finally(() => {
    if (opened !== null) void closeDrawing(opened).catch(() => {});
  });
  return () => {
    ended = true;
  };
}
