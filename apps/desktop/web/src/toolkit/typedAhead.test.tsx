import { render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { failWith, installFakeShell, markTypedKeys } from '../test/fakeShell';
import { afterTyping, holdTyping, keepTypedAhead, typedIn, useHandOver } from './typedAhead';

// Events with the stamps the system gave them, from a clock that goes on
// from test to test as the system's does (a key stamped later than every
// press ends the following of each one).
let clock = 0;
beforeEach(() => {
  clock += 1000;
});
afterEach(() => {
  window.dispatchEvent(key({ key: 'Shift' }, 999));
  document.body.innerHTML = '';
});
function stamped<E extends Event>(event: E, timeStamp: number): E {
  Object.defineProperty(event, 'timeStamp', { value: clock + timeStamp });
  return event;
}
function key(init: KeyboardEventInit, at: number) {
  return stamped(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }), at);
}
const press = (target: Element, at: number) => target.dispatchEvent(stamped(new MouseEvent('mousedown', { bubbles: true }), at));

// A field holding "ab|cd" (caret after "ab"), followed, focused, and then
// pressed away from at 100 onto a button, which takes the focus.
function pressedAway() {
  const field = document.body.appendChild(document.createElement('textarea'));
  const button = document.body.appendChild(document.createElement('button'));
  field.value = 'abcd';
  field.focus();
  field.setSelectionRange(2, 2);
  const applied: string[] = [];
  const release = keepTypedAhead(field, (text) => applied.push(text));
  press(button, 100);
  button.focus();
  return { field, button, applied, release };
}

describe('keys typed ahead of a press', () => {
  it.each([
    ['a character', { key: 'x' }, 'abxcd'],
    ['Enter', { key: 'Enter' }, 'ab\ncd'],
    ['Backspace', { key: 'Backspace' }, 'acd'],
    ['Delete', { key: 'Delete' }, 'abd'],
    ['a character of two code units', { key: '😀' }, 'ab😀cd'],
  ])('put %s into the text of a field that has left the page', (_name, init, expected) => {
    const { field, button, applied, release } = pressedAway();
    release();
    field.remove();
    expect(button.dispatchEvent(key(init, 99))).toBe(false);
    expect(applied).toEqual([expected]);
  });

  it('type on from the caret they left, in the field still in the page too, and leave the focus where the press put it', () => {
    const { field, button, applied } = pressedAway();
    for (const k of ['x', 'y', 'Backspace', 'z']) button.dispatchEvent(key({ key: k }, 90));
    // Without the engine's editing commands the text is set and reported.
    expect([field.value, document.activeElement, applied.at(-1)]).toEqual(['abxzcd', button, 'abxzcd']);
  });

  it('leave shortcuts, moves and keys typed after the press alone, and stop at the first of those typed after it', () => {
    const { field, button, applied, release } = pressedAway();
    release();
    field.remove();
    const passed = [
      key({ key: 's', ctrlKey: true }, 90),
      key({ key: 'ArrowLeft' }, 90),
      key({ key: 'Tab' }, 90),
      key({ key: 'q' }, 100),
      key({ key: 'x' }, 90),
    ].map((e) => button.dispatchEvent(e));
    expect([passed, applied]).toEqual([[true, true, true, true, true], []]);
  });

  it('keep the releases of keys typed before the press from what it focused, and let those after it go', () => {
    const { button } = pressedAway();
    const release = (at: number) => stamped(new KeyboardEvent('keyup', { key: ' ', bubbles: true, cancelable: true }), at);
    expect([button.dispatchEvent(release(90)), button.dispatchEvent(release(100)), button.dispatchEvent(release(90))]).toEqual([false, true, true]);
  });

  it('follow only a press that takes the focus away', () => {
    const field = document.body.appendChild(document.createElement('textarea'));
    const other = document.body.appendChild(document.createElement('textarea'));
    const applied: string[] = [];
    keepTypedAhead(field, (text) => applied.push(text));
    // A press inside the field, then one while it has no focus.
    field.focus();
    press(field, 100);
    other.focus();
    press(other, 200);
    expect(other.dispatchEvent(key({ key: 'x' }, 50))).toBe(true);
    expect(applied).toEqual([]);
  });

  it('follow a press that takes the field away while it has the focus', () => {
    const field = document.body.appendChild(document.createElement('textarea'));
    const panel = document.body.appendChild(document.createElement('div'));
    field.value = 'ab';
    field.focus();
    const applied: string[] = [];
    const release = keepTypedAhead(field, (text) => applied.push(text));
    press(panel, 100);
    release();
    field.remove();
    document.body.dispatchEvent(key({ key: 'c' }, 99));
    expect(applied).toEqual(['abc']);
  });
});

describe('keys held for a field not there yet', () => {
  it('are kept from the field that has the focus, and typed at the end of the text given; keys that type nothing pass', () => {
    const old = document.body.appendChild(document.createElement('input'));
    old.focus();
    const typing = holdTyping();
    const keys = [{ key: 'h' }, { key: 'x' }, { key: 'Backspace' }, { key: 'Enter' }, { key: 'n', ctrlKey: true }, { key: 'Shift' }, { key: '😀' }, { key: 'Delete' }];
    const passed = keys.map((init) => old.dispatchEvent(key(init, 0)));
    expect([passed, typing.onto('ab')]).toEqual([[false, false, false, true, true, true, false, false], 'abh😀']);
  });

  it('are no longer held once typed', () => {
    const typing = holdTyping();
    window.dispatchEvent(key({ key: 'a' }, 0));
    expect(typing.onto('')).toBe('a');
    expect([window.dispatchEvent(key({ key: 'b' }, 1)), typing.onto('')]).toEqual([true, '']);
  });
});

const mark = markTypedKeys;

describe('the barrier', () => {
  // A shell that marks when the test says so; the mark's own keys go by.
  let shell: ReturnType<typeof installFakeShell> | null = null;
  afterEach(() => shell?.uninstall());
  // The editors' hand-overs, as the page's views hear them.
  const handOvers = (heard: string[]) => {
    function Listener() {
      useHandOver(() => heard.push('handed over'));
      return null;
    }
    return render(<Listener />);
  };

  it('lets a press apart from the keys act once the shell’s mark behind them is in, each call for a mark of its own, in turn', async () => {
    shell = installFakeShell({}, { 'window.markKeys': null });
    const done: string[] = [];
    handOvers(done);
    afterTyping(() => done.push('first'), true);
    afterTyping(() => done.push('second'), true);
    const heard = vi.fn();
    window.addEventListener('keydown', heard, true);
    window.dispatchEvent(key({ key: 'x' }, 0));
    await Promise.resolve();
    const first = mark();
    const doneAtFirst = [...done];
    mark();
    window.removeEventListener('keydown', heard, true);
    expect([shell.operations.map((o) => o.name), first, doneAtFirst, done, heard.mock.calls.map(([e]) => (e as KeyboardEvent).key)]).toEqual([
      ['window.markKeys', 'window.markKeys'],
      false,
      ['handed over', 'first'],
      ['handed over', 'first', 'handed over', 'second'],
      ['x'],
    ]);
  });

  it('lets a press behind the keys act at once, once the editors have handed their text over', () => {
    shell = installFakeShell({}, { 'window.markKeys': null });
    const done: string[] = [];
    handOvers(done);
    afterTyping(() => done.push('acted'), false);
    expect([done, shell.operations]).toEqual([['handed over', 'acted'], []]);
  });

  it('does not wait when the shell cannot mark', async () => {
    shell = installFakeShell({}, { 'window.markKeys': failWith('no such operation') });
    await expect(typedIn()).resolves.toBeUndefined();
  });
});
