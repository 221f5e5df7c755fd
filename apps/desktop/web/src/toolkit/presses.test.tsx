import { act, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeShell, markTypedKeys } from '../test/fakeShell';
import type { FakeShell } from '../test/fakeShell';
import { pressesAfterTyping } from './presses';
import { TextInput } from './TextInput';
import { useHandOver } from './typedAhead';

// Stamps go on from test to test, as the system's clock does.
let clock = 0;
let shell: FakeShell;
let end: () => void;
beforeEach(() => {
  clock += 1000;
  // A shell that marks when the test says so.
  shell = installFakeShell({}, { 'window.markKeys': null });
  end = pressesAfterTyping();
});
afterEach(() => {
  end();
  shell.uninstall();
});

function stamped<E extends Event>(event: E, timeStamp: number): E {
  Object.defineProperty(event, 'timeStamp', { value: clock + timeStamp });
  return event;
}
const key = (k: string, at: number, init: KeyboardEventInit = {}) =>
  stamped(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...init }), at);
// The pointer goes down on `target` at 100 (the focus follows it), and the
// click comes; `detail` 0 is a click of the keyboard.
function click(target: HTMLElement, detail = 1) {
  target.dispatchEvent(stamped(new MouseEvent('mousedown', { bubbles: true }), 100));
  target.focus();
  return target.dispatchEvent(stamped(new MouseEvent('click', { bubbles: true, cancelable: true, detail, clientX: 7 }), 100));
}

// A field, a button whose press reports the field's text and the place of
// the click, a check box, and a view holding typed text back.
function Form({ onSend }: { onSend: (what: string) => void }) {
  const [text, setText] = useState('ab');
  const [on, setOn] = useState(false);
  useHandOver(() => onSend('handed over'));
  return (
    <>
      <TextInput aria-label="Token" value={text} onText={setText} />
      <button type="button" onClick={(e) => onSend(`${text} at ${e.clientX}`)}>
        Send
      </button>
      <input type="checkbox" aria-label="On" checked={on} onChange={(e) => setOn(e.target.checked)} />
    </>
  );
}

function shown() {
  const sent: string[] = [];
  render(<Form onSend={(what) => sent.push(what)} />);
  const field = screen.getByRole('textbox', { name: 'Token' }) as HTMLInputElement;
  field.focus();
  field.setSelectionRange(2, 2);
  return { sent, field, button: screen.getByRole('button', { name: 'Send' }), box: screen.getByRole('checkbox', { name: 'On' }) as HTMLInputElement };
}

describe('a press of the page', () => {
  it('with the pointer acts once the keys typed before it are in, on the text as typed, with the focus where it put it', async () => {
    const { sent, field, button } = shown();
    let heard = false;
    await act(async () => {
      heard = click(button);
      button.dispatchEvent(key('c', 90));
    });
    const before = [...sent];
    await act(async () => {
      markTypedKeys();
    });
    expect([heard, before, sent, field.value, document.activeElement]).toEqual([false, [], ['handed over', 'abc at 7'], 'abc', button]);
  });

  it('of the keyboard acts at once, the editors’ text handed over', () => {
    const { sent, button } = shown();
    act(() => void click(button, 0));
    expect([sent, shell.operations]).toEqual([['handed over', 'ab at 7'], []]);
  });

  it('toggles a check box once, when the keys are in', async () => {
    const { box } = shown();
    await act(async () => void click(box));
    const before = box.checked;
    await act(async () => {
      markTypedKeys();
    });
    expect([before, box.checked]).toEqual([false, true]);
  });

  it('that opens the file dialog goes on at once', () => {
    const label = document.body.appendChild(document.createElement('label'));
    const input = label.appendChild(document.createElement('input'));
    input.type = 'file';
    const span = label.appendChild(document.createElement('span'));
    let clicked = 0;
    input.addEventListener('click', (e) => {
      clicked += 1;
      e.preventDefault();
    });
    expect([click(span), clicked, shell.operations]).toEqual([true, 1, []]);
    label.remove();
  });

  it('hands the editors’ text over for a shortcut before anything else hears it, and for no key that types', () => {
    const { sent } = shown();
    const heard: string[][] = [];
    const listener = () => heard.push([...sent]);
    window.addEventListener('keydown', listener);
    act(() => void window.dispatchEvent(key('s', 200, { ctrlKey: true })));
    act(() => void window.dispatchEvent(key('s', 201)));
    window.removeEventListener('keydown', listener);
    expect(heard).toEqual([['handed over'], ['handed over']]);
  });
});
