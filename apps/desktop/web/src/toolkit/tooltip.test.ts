import { describe, expect, it } from 'vitest';
import { LINE_CHARS, lineText, TOOLTIP_CHARS, tooltip } from '.';

describe('the bounds of a text shown from data', () => {
  const long = 'n'.repeat(100_000);
  // A character outside the first plane, its two halves on either side of the cut.
  const pairAt = (at: number) => `${'a'.repeat(at - 1)}😀${'b'.repeat(10)}`;

  it('cuts a tooltip to TOOLTIP_CHARS characters and an ellipsis, never halving a character; none stays none', () => {
    const cases: [string | null | undefined, string | undefined][] = [
      ['Get order', 'Get order'],
      ['', ''],
      ['n'.repeat(TOOLTIP_CHARS), 'n'.repeat(TOOLTIP_CHARS)],
      [long, `${'n'.repeat(TOOLTIP_CHARS)}…`],
      [pairAt(TOOLTIP_CHARS), `${'a'.repeat(TOOLTIP_CHARS - 1)}…`],
      [null, undefined],
      [undefined, undefined],
    ];
    for (const [text, shown] of cases) expect([text?.length, tooltip(text)]).toEqual([text?.length, shown]);
  });

  it('cuts the text of a line to its first LINE_CHARS characters, never halving one', () => {
    expect([lineText('Get order'), lineText(long), lineText(pairAt(LINE_CHARS))]).toEqual(['Get order', 'n'.repeat(LINE_CHARS), 'a'.repeat(LINE_CHARS - 1)]);
  });
});
