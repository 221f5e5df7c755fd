import { describe, expect, it } from 'vitest';
import { errorMessage, hasErrorCode, MESSAGE_SHOWN } from './errors';

describe('errorMessage', () => {
  it.each([
    ['a command error shows its message, never its code', { code: 'notFound', message: 'project x not found' }, 'project x not found'],
    ['a command error with an empty message', { code: 'store', message: '' }, 'Something went wrong.'],
    [
      'the channel’s own text unchanged',
      'invalid args `id` for command `get_project`: command get_project missing required key id',
      'invalid args `id` for command `get_project`: command get_project missing required key id',
    ],
    ['an empty text unchanged', '', ''],
    ['a message that is no text', { code: 'store', message: 42 }, 'Something went wrong.'],
    ['an object without a message', { code: 'store' }, 'Something went wrong.'],
    ['an Error', new Error('boom'), 'boom'],
    ['null', null, 'Something went wrong.'],
    ['undefined', undefined, 'Something went wrong.'],
    ['a number', 7, 'Something went wrong.'],
    ['a message as long as is shown, whole', { code: 'server', message: 'm'.repeat(MESSAGE_SHOWN) }, 'm'.repeat(MESSAGE_SHOWN)],
    ['a longer message cut, with an ellipsis', { code: 'server', message: 'm'.repeat(5 << 20) }, `${'m'.repeat(MESSAGE_SHOWN)}…`],
    ['a longer text too', 'invalid URL `'.padEnd(MESSAGE_SHOWN * 2, 'u'), `${'invalid URL `'.padEnd(MESSAGE_SHOWN, 'u')}…`],
  ])('%s', (_, failure, expected) => {
    expect(errorMessage(failure)).toBe(expected);
  });
});

describe('hasErrorCode', () => {
  it.each([
    [{ code: 'notFound', message: '' }, true],
    [{ code: 'store', message: '' }, false],
    ['notFound', false],
    [null, false],
  ])('%j', (failure, expected) => {
    expect(hasErrorCode(failure, 'notFound')).toBe(expected);
  });
});
