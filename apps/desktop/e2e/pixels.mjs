// The window's screenshot read back as pixels, for what the page cannot
// tell of itself: whether something the engine draws without an element
// of its own (a list's numbers) is on the screen. Reads the PNG files the
// automation build writes: 8 bits a channel, RGB or RGBA, not interlaced.

import { readFileSync } from 'node:fs';
import { inflateSync } from 'node:zlib';

// Undoes a row's filter in place, given the row above (already undone).
function unfilter(type, row, above, bpp) {
  for (let i = 0; i < row.length; ++i) {
    const left = i >= bpp ? row[i - bpp] : 0;
    const up = above ? above[i] : 0;
    const corner = above && i >= bpp ? above[i - bpp] : 0;
    let add = 0;
    if (type === 1) add = left;
    else if (type === 2) add = up;
    else if (type === 3) add = (left + up) >> 1;
    else if (type === 4) {
      const p = left + up - corner;
      const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - corner)];
      add = a <= b && a <= c ? left : b <= c ? up : corner;
    }
    row[i] = (row[i] + add) & 0xff;
  }
}

// { width, height, at(x, y) → [r, g, b] }
export function readPng(path) {
  const file = readFileSync(path);
  let width = 0;
  let height = 0;
  let bpp = 0;
  const data = [];
  for (let at = 8; at < file.length; ) {
    const length = file.readUInt32BE(at);
    const type = file.toString('latin1', at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const [depth, colour, , , interlace] = body.subarray(8, 13);
      if (depth !== 8 || (colour !== 2 && colour !== 6) || interlace !== 0) throw new Error(`${path}: a PNG this reader does not read`);
      bpp = colour === 2 ? 3 : 4;
    } else if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * bpp;
  const rows = [];
  for (let y = 0; y < height; ++y) {
    const row = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    unfilter(raw[y * (stride + 1)], row, rows[y - 1], bpp);
    rows.push(row);
  }
  return { width, height, at: (x, y) => Array.from(rows[y].subarray(x * bpp, x * bpp + 3)) };
}

// Whether a rectangle of the image holds any pixel other than `background`
// ([r, g, b]) by more than a shade.
export function inked(image, { left, top, right, bottom }, background) {
  for (let y = Math.max(0, Math.round(top)); y < Math.min(image.height, Math.round(bottom)); ++y) {
    for (let x = Math.max(0, Math.round(left)); x < Math.min(image.width, Math.round(right)); ++x) {
      if (image.at(x, y).some((c, i) => Math.abs(c - background[i]) > 24)) return true;
    }
  }
  return false;
}
