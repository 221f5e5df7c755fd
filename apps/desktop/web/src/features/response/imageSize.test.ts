import { describe, expect, it } from 'vitest';
import { imageSize, MAX_PREVIEW_PIXELS, tooLargeToPreview } from './imageSize';

const ascii = (text: string) => Array.from(text, (c) => c.charCodeAt(0));
const be16 = (n: number) => [n >> 8, n & 0xff];
const le16 = (n: number) => [n & 0xff, n >> 8];
const be32 = (n: number) => [n >>> 24, (n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff];
const le32 = (n: number) => [n & 0xff, (n >> 8) & 0xff, (n >> 16) & 0xff, (n >>> 24) & 0xff];
const le24 = (n: number) => le32(n).slice(0, 3);

// Headers only: what they claim is what counts, not the data after them.
const png = (w: number, h: number) => [0x89, ...ascii('PNG\r\n\x1a\n'), ...be32(13), ...ascii('IHDR'), ...be32(w), ...be32(h), 8, 6, 0, 0, 0];
const segment = (marker: number, body: number[]) => [0xff, marker, ...be16(body.length + 2), ...body];
const sof = (marker: number, w: number, h: number) => segment(marker, [8, ...be16(h), ...be16(w), 3]);
const jpeg = (...parts: number[][]) => [0xff, 0xd8, ...parts.flat()];
const gifScreen = (version: string, w: number, h: number, table = 0) => [...ascii(`GIF${version}`), ...le16(w), ...le16(h), table, 0, 0];
const gifFrame = (w: number, h: number) => [0x2c, ...le16(0), ...le16(0), ...le16(w), ...le16(h), 0];
const riff = (chunk: string, data: number[]) => [...ascii('RIFF'), ...le32(4 + 8 + data.length), ...ascii('WEBP'), ...ascii(chunk), ...le32(data.length), ...data];
const vp8l = (w: number, h: number) => {
  const bits = (w - 1) | ((h - 1) << 14);
  return [0x2f, ...le32(bits), 0, 0, 0, 0, 0];
};
const bmp = (dib: number[]) => [...ascii('BM'), ...le32(0), 0, 0, 0, 0, ...le32(54), ...dib];

describe('image sizes from headers', () => {
  it('reads each format’s header, and nothing from a header cut short', () => {
    const exifThumbnail = segment(0xe1, [...ascii('Exif\0\0'), 0xff, 0xd8, ...sof(0xc0, 9000, 9000)]);
    const cases: [string, number[], { width: number; height: number } | null][] = [
      ['PNG', png(48, 32), { width: 48, height: 32 }],
      ['PNG claiming 16000 × 16000', png(16000, 16000), { width: 16000, height: 16000 }],
      ['PNG of the largest size', png(0xffffffff, 1), { width: 0xffffffff, height: 1 }],
      ['PNG cut in its header', png(16000, 16000).slice(0, 23), null],
      ['PNG whose first chunk is not the header', png(1, 1).map((b, i) => (i === 12 ? 0x69 : b)), null],
      ['JPEG, baseline', jpeg(segment(0xe0, ascii('JFIF\0')), sof(0xc0, 640, 480)), { width: 640, height: 480 }],
      ['JPEG, progressive, after tables', jpeg(segment(0xdb, Array(65).fill(1)), segment(0xc4, Array(20).fill(0)), sof(0xc2, 20000, 3000)), { width: 20000, height: 3000 }],
      ['JPEG whose thumbnail states another size', jpeg(exifThumbnail, sof(0xc0, 100, 50)), { width: 100, height: 50 }],
      ['JPEG with fill bytes and stray bytes before markers', jpeg([0xff, 0xff], segment(0xe0, [1, 2]), [0x00, 0x13], [0xff, 0xff, 0xff], sof(0xc1, 7, 5)), { width: 7, height: 5 }],
      ['JPEG with a restart marker', jpeg([0xff, 0xd0], sof(0xc0, 3, 4)), { width: 3, height: 4 }],
      ['JPEG whose scan comes first', jpeg(segment(0xda, [1, 2, 3]), sof(0xc0, 9000, 9000)), null],
      ['JPEG cut in its frame header', jpeg(sof(0xc0, 640, 480)).slice(0, 8), null],
      ['JPEG cut in a segment', jpeg(segment(0xe0, Array(100).fill(0))).slice(0, 20), null],
      ['JPEG with a segment length of zero', jpeg([0xff, 0xe0, 0, 0], sof(0xc0, 2, 2)), { width: 2, height: 2 }],
      ['GIF, its screen', [...gifScreen('89a', 300, 200), ...gifFrame(10, 10)], { width: 300, height: 200 }],
      ['GIF whose first frame outgrows the screen', [...gifScreen('89a', 1, 1), ...gifFrame(16000, 16000)], { width: 16000, height: 16000 }],
      [
        'GIF with a colour table and an extension before its frame',
        [...gifScreen('89a', 2, 2, 0x81), ...Array(12).fill(0), 0x21, 0xf9, 4, 0, 0, 0, 0, 0, ...gifFrame(5000, 9000)],
        { width: 5000, height: 9000 },
      ],
      ['GIF of 1987: the first frame’s size', [...gifScreen('87a', 16000, 16000), ...gifFrame(10, 10)], { width: 10, height: 10 }],
      ['GIF whose frame has no size', [...gifScreen('89a', 64, 64), ...gifFrame(0, 0)], { width: 64, height: 64 }],
      ['GIF cut after its screen', gifScreen('89a', 64, 48).slice(0, 10), { width: 64, height: 48 }],
      ['GIF cut in its screen', gifScreen('89a', 64, 48).slice(0, 9), null],
      ['WebP, lossy', riff('VP8 ', [0, 0, 0, 0x9d, 0x01, 0x2a, ...le16(0xc000 | 1024), ...le16(768)]), { width: 1024, height: 768 }],
      ['WebP, lossy, without its start code', riff('VP8 ', [0, 0, 0, 0, 0, 0, ...le16(10), ...le16(10)]), null],
      ['WebP, lossless', riff('VP8L', vp8l(16384, 12000)), { width: 16384, height: 12000 }],
      ['WebP, extended: its canvas', riff('VP8X', [0, 0, 0, 0, ...le24(16000 - 1), ...le24(16000 - 1), ...riff('VP8L', vp8l(1, 1))]), { width: 16000, height: 16000 }],
      ['WebP cut in its header', riff('VP8L', vp8l(100, 100)).slice(0, 24), null],
      ['BMP', bmp([...le32(40), ...le32(640), ...le32(480)]), { width: 640, height: 480 }],
      ['BMP stored top down', bmp([...le32(124), ...le32(16000), ...le32(-16000)]), { width: 16000, height: 16000 }],
      ['BMP of the oldest header', bmp([...le32(12), ...le16(320), ...le16(200), 1, 0, 24, 0]), { width: 320, height: 200 }],
      ['BMP cut in its header', bmp([...le32(40), ...le32(640)]), null],
      ['an icon: not read here', [0, 0, 1, 0, 1, 0, 0, 0], null],
      ['text', ascii('hello, world'), null],
      ['nothing', [], null],
    ];
    for (const [name, bytes, expected] of cases) expect([name, imageSize(Uint8Array.from(bytes))]).toEqual([name, expected]);
  });

  it('lets through up to 40 million pixels', () => {
    const cases: [{ width: number; height: number } | null, boolean][] = [
      [null, false],
      [{ width: 8000, height: MAX_PREVIEW_PIXELS / 8000 }, false],
      [{ width: 8000, height: MAX_PREVIEW_PIXELS / 8000 + 1 }, true],
      [{ width: 16000, height: 16000 }, true],
      [{ width: 0xffffffff, height: 0xffffffff }, true],
      [{ width: 0, height: 0xffffffff }, false],
    ];
    for (const [size, expected] of cases) expect([size, tooLargeToPreview(size)]).toEqual([size, expected]);
  });
});
