import { describe, expect, it } from 'vitest';
import { firstShown } from './wholeItems';

// Items 100 wide, 10 apart, in a row 320 wide: three show at a time.
const edges = Array.from({ length: 7 }, (_, i) => ({ left: i * 110, right: i * 110 + 100 }));

describe('the first of the whole items shown', () => {
  it.each([
    ['the one wanted, the chosen one in view', 1, 2, 1],
    ['no later than the start that ends the row with the last item', 6, 6, 4],
    ['the chosen one, when it stands before the one wanted', 3, 1, 1],
    ['the latest start that keeps a chosen one past the row in view', 0, 5, 3],
    ['the start, for none chosen', 0, -1, 0],
  ])('%s', (_name, wanted, chosen, expected) => {
    expect(firstShown(edges, 320, wanted, chosen)).toBe(expected);
  });

  it('shows a chosen item wider than the row from its start', () => {
    expect(firstShown([{ left: 0, right: 100 }, { left: 110, right: 600 }], 320, 0, 1)).toBe(1);
  });
});
