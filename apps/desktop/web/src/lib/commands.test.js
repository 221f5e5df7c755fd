import { afterEach, describe, expect, it } from 'vitest';
import { errorMessage, hasErrorCode, invoke, listen } from './commands.js';

describe('errorMessage', () => {
  it.each([
    ['a text failure unchanged', 'invalid args `id` for command `get_project`: command get_project missing required key id', 'invalid args `id` for command `get_project`: command get_project missing required key id'],
    ['the message of a command error', { code: 'notFound', message: 'project x not found' }, 'project x not found'],
    ['an empty message', { code: 'store', message: '' }, 'Something went wrong.'],
    ['a message that is no string', { code: 'store', message: 42 }, 'Something went wrong.'],
    ['an object without a message', { code: 'store' }, 'Something went wrong.'],
    ['null', null, 'Something went wrong.'],
    ['a number', 7, 'Something went wrong.'],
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

describe('the channel', () => {
  afterEach(() => {
    delete globalThis.window;
  });

  it('rejects with a text when the shell is missing, instead of throwing', async () => {
    globalThis.window = {};
    await expect(invoke('app_info')).rejects.toBe('the Quorvane shell is not available');
  });

  it('sends an empty object for a call without arguments and hands listeners the payload only', async () => {
    const calls = [];
    let listener;
    globalThis.window = {
      __QUORVANE__: {
        invoke: (name, args) => {
          calls.push([name, args]);
          return Promise.resolve({ version: __QUORVANE_VERSION__, platform: 'linux' });
        },
        listen: (event, handler) => {
          listener = handler;
          return Promise.resolve(() => {});
        },
      },
    };
    await expect(invoke('app_info')).resolves.toEqual({ version: __QUORVANE_VERSION__, platform: 'linux' });
    expect(calls).toEqual([['app_info', {}]]);
    const seen = [];
    await listen('sync://changed', (payload) => seen.push(payload));
    listener({ event: 'sync://changed', id: 1, payload: null });
    expect(seen).toEqual([null]);
  });
});
