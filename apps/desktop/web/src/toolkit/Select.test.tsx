import { act, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { Select } from './Select';
import { Sheet } from './Sheet';

let show: (names: string[], sheet: boolean) => void = () => {};

// A select of names with the last one chosen, and a sheet over it.
function Page() {
  const [state, setState] = useState({ names: ['Beta', 'Delta'], sheet: false });
  show = (names, sheet) => setState({ names, sheet });
  return (
    <>
      <Select aria-label="Project" value={state.names.at(-1)} onChange={() => {}}>
        {state.names.map((n) => (
          <option key={n} value={n}>
            {n}
          </option>
        ))}
      </Select>
      {state.sheet && (
        <Sheet label="New project" onClose={() => {}}>
          <input aria-label="Project name" />
        </Sheet>
      )}
    </>
  );
}

describe('Select', () => {
  it('keeps its element and the focus when options move under it, also behind a sheet that then gives the focus back', () => {
    render(<Page />);
    const select = screen.getByRole('combobox', { name: 'Project' });
    select.focus();
    act(() => show(['Alpha', 'Beta', 'Delta'], false));
    expect([document.activeElement, screen.getByRole('combobox', { name: 'Project' })]).toEqual([select, select]);

    act(() => show(['Alpha', 'Beta', 'Delta'], true));
    expect(document.activeElement).toBe(screen.getByLabelText('Project name'));
    act(() => show(['Aaron', 'Alpha', 'Beta', 'Delta'], true));
    act(() => show(['Aaron', 'Alpha', 'Beta', 'Cyan', 'Delta'], false));
    expect([document.activeElement, screen.getByRole('combobox', { name: 'Project' })]).toEqual([select, select]);
  });
});
