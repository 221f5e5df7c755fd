import { describe, expect, it } from 'vitest';
import { chunk } from './chunk';

describe('chunk', () => {
  it('loads its part once for every caller, and again after a load that failed', async () => {
    let loads = 0;
    const part = chunk(async () => {
      if (++loads === 1) throw new Error('the script could not be read');
      return { loads };
    });
    await expect(part.load()).rejects.toThrow('the script could not be read');
    expect(part.module).toBeNull();
    const [first, second] = await Promise.all([part.load(), part.load()]);
    expect([first, second, part.module, loads]).toEqual([{ loads: 2 }, { loads: 2 }, { loads: 2 }, 2]);
    expect(first).toBe(second);
  });
});
