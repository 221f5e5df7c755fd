import { render, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { dispatchCommand, useCommand } from './commandBus';
import type { CommandName } from './commandBus';

function Listener({ name, onCommand }: { name: CommandName; onCommand: () => void }) {
  useCommand(name, onCommand);
  return null;
}

describe('CommandBus', () => {
  it('calls the latest handler of each listener of that signal, until it goes away', async () => {
    const seen: string[] = [];
    const { rerender, unmount } = render(
      <>
        <Listener name="send" onCommand={() => seen.push('send, first render')} />
        <Listener name="save" onCommand={() => seen.push('save')} />
      </>,
    );
    rerender(
      <>
        <Listener name="send" onCommand={() => seen.push('send, second render')} />
        <Listener name="save" onCommand={() => seen.push('save')} />
      </>,
    );
    dispatchCommand('send');
    await waitFor(() => expect(seen).toEqual(['send, second render']));
    unmount();
    dispatchCommand('send');
    dispatchCommand('save');
    await Promise.resolve();
    expect(seen).toEqual(['send, second render']);
  });
});
