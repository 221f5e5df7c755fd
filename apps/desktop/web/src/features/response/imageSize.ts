// An image's width and height as its header states them, read before the
// image is decoded: the engine decodes a picture whole, four bytes a pixel,
// however small the answer that carried it (a PNG of 16000 × 16000 is a
// few hundred kilobytes and decodes to a gigabyte). The format is told by
// the bytes, as the decoder tells it, not by the type the server named.
// What the header claims is what the decoder allocates for, so that is
// what counts, whatever the data after it holds. Null for a format not
// read here and for a header cut short.

export interface ImageSize {
  width: number;
  height: number;
}

// Past this many pixels an image is not decoded.
export const MAX_PREVIEW_PIXELS = 40_000_000;

const u16be = (b: Uint8Array, at: number) => (b[at]! << 8) | b[at + 1]!;
const u16le = (b: Uint8Array, at: number) => b[at]! | (b[at + 1]! << 8);
const u24le = (b: Uint8Array, at: number) => b[at]! | (b[at + 1]! << 8) | (b[at + 2]! << 16);
const u32be = (b: Uint8Array, at: number) => ((b[at]! << 24) | (b[at + 1]! << 16) | (b[at + 2]! << 8) | b[at + 3]!) >>> 0;
const i32le = (b: Uint8Array, at: number) => b[at]! | (b[at + 1]! << 8) | (b[at + 2]! << 16) | (b[at + 3]! << 24);
const has = (b: Uint8Array, text: string, at = 0) => Array.from(text).every((c, i) => b[at + i] === c.charCodeAt(0));

function png(b: Uint8Array): ImageSize | null {
  // The first chunk is the header: its length (13), "IHDR", width, height.
  if (b.length < 24 || !has(b, 'IHDR', 12)) return null;
  return { width: u32be(b, 16), height: u32be(b, 20) };
}

// SOF0 to SOF15 carry the frame's size; C4 (DHT), C8 (JPG) and CC (DAC)
// share the range but are other segments.
const isFrameHeader = (marker: number) => marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;

function jpeg(b: Uint8Array): ImageSize | null {
  let at = 2;
  for (;;) {
    // As the decoder does: bytes before a marker are skipped, and so are
    // the fill bytes of a marker.
    while (at < b.length && b[at] !== 0xff) ++at;
    while (at < b.length && b[at] === 0xff) ++at;
    if (at >= b.length) return null;
    const marker = b[at++]!;
    // Markers without a segment.
    if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd8)) continue;
    // The scan (or the end) comes before any frame header.
    if (marker === 0xd9 || marker === 0xda) return null;
    if (at + 2 > b.length) return null;
    if (isFrameHeader(marker)) {
      // Length, precision, height, width.
      if (at + 7 > b.length) return null;
      return { width: u16be(b, at + 5), height: u16be(b, at + 3) };
    }
    at += u16be(b, at);
  }
}

function gif(b: Uint8Array): ImageSize | null {
  if (b.length < 10) return null;
  const screen = { width: u16le(b, 6), height: u16le(b, 8) };
  // The decoder takes the first frame's size instead when it is larger
  // than the screen (or the file is of 1987): the first frame is found.
  const flags = b[10] ?? 0;
  let at = 13 + (flags & 0x80 ? 3 << ((flags & 7) + 1) : 0);
  while (at < b.length) {
    const block = b[at]!;
    if (block === 0x2c) {
      if (at + 9 > b.length) break;
      const frame = { width: u16le(b, at + 5), height: u16le(b, at + 7) };
      if (frame.width === 0 || frame.height === 0) break;
      const larger = frame.width > screen.width || frame.height > screen.height;
      return larger || has(b, '87a', 3) ? frame : screen;
    }
    if (block !== 0x21) break;
    // An extension: its label, then sub-blocks up to an empty one.
    at += 2;
    while (at < b.length && b[at] !== 0) at += b[at]! + 1;
    ++at;
  }
  return screen;
}

function webp(b: Uint8Array): ImageSize | null {
  if (b.length < 30) return null;
  // The extended form states the canvas, whatever its frames.
  if (has(b, 'VP8X', 12)) return { width: u24le(b, 24) + 1, height: u24le(b, 27) + 1 };
  if (has(b, 'VP8L', 12)) {
    if (b[20] !== 0x2f) return null;
    const bits = b[21]! | (b[22]! << 8) | (b[23]! << 16) | (b[24]! << 24);
    return { width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1 };
  }
  if (has(b, 'VP8 ', 12)) {
    if (b[23] !== 0x9d || b[24] !== 0x01 || b[25] !== 0x2a) return null;
    return { width: u16le(b, 26) & 0x3fff, height: u16le(b, 28) & 0x3fff };
  }
  return null;
}

function bmp(b: Uint8Array): ImageSize | null {
  // The oldest header holds 16-bit sizes; the others signed 32-bit ones, a
  // negative height for rows stored top down.
  if (b.length >= 22 && i32le(b, 14) === 12) return { width: u16le(b, 18), height: u16le(b, 20) };
  if (b.length < 26) return null;
  return { width: Math.abs(i32le(b, 18)), height: Math.abs(i32le(b, 22)) };
}

export function imageSize(b: Uint8Array): ImageSize | null {
  if (has(b, '\x89PNG\r\n\x1a\n')) return png(b);
  if (b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff) return jpeg(b);
  if (has(b, 'GIF87a') || has(b, 'GIF89a')) return gif(b);
  if (has(b, 'RIFF') && has(b, 'WEBP', 8)) return webp(b);
  if (has(b, 'BM')) return bmp(b);
  return null;
}

export const tooLargeToPreview = (size: ImageSize | null): size is ImageSize => size !== null && size.width * size.height > MAX_PREVIEW_PIXELS;
