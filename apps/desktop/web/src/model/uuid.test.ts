import { describe, expect, it } from 'vitest';
import { newUuidV7 } from './uuid';

const fill = (value: number) => (bytes: Uint8Array) => bytes.fill(value);

describe('newUuidV7', () => {
  it.each([
    [0x00, '018bcfe5-6800-7000-8000-000000000000'],
    [0xff, '018bcfe5-6800-7fff-bfff-ffffffffffff'],
  ])('puts the time, the version and the variant over random bytes %i', (random, expected) => {
    expect(newUuidV7(1_700_000_000_000, fill(random))).toBe(expected);
  });

  it('draws its random part from the platform and orders ids by millisecond', () => {
    const ids = [newUuidV7(1_700_000_000_000), newUuidV7(1_700_000_000_000), newUuidV7(1_700_000_000_001)];
    for (const id of ids) expect(id).toMatch(/^018bcfe5-680[01]-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(ids[0]).not.toBe(ids[1]);
    expect(ids[2]! > ids[0]! && ids[2]! > ids[1]!).toBe(true);
    expect(newUuidV7(0x1234_5678_9abc, fill(0)).slice(0, 13)).toBe('12345678-9abc');
  });
});
