// New ids of the interface: UUID version 7, time-ordered to the millisecond
// and random below it. There is no counter, so two ids made in the same
// millisecond are not ordered among themselves.

export type RandomFill = (bytes: Uint8Array) => Uint8Array;

const cryptoFill: RandomFill = (bytes) => crypto.getRandomValues(bytes);

export function newUuidV7(now: number = Date.now(), fill: RandomFill = cryptoFill): string {
  const bytes = fill(new Uint8Array(16));
  // 48 bits of milliseconds, most significant byte first. Division rather
  // than shifts: the time does not fit the 32 bits that shifts work on.
  let ms = Math.max(0, Math.floor(now));
  for (let i = 5; i >= 0; --i) {
    bytes[i] = ms % 256;
    ms = Math.floor(ms / 256);
  }
  bytes[6] = (bytes[6]! & 0x0f) | 0x70;
  bytes[8] = (bytes[8]! & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}
