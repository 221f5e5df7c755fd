import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { ConfirmButton } from './ConfirmButton';
import { NameSheet } from './NameSheet';
import type { NameSheetProps } from './NameSheet';
import { Sheet } from './Sheet';

function nameSheet(props: Partial<NameSheetProps> = {}) {
  const onClose = vi.fn();
  render(
    <NameSheet
      title="New project"
      fieldLabel="Project name"
      fallbackError="The project could not be saved."
      submitLabel="Create"
      onSubmit={async () => true}
      onClose={onClose}
      {...props}
    />,
  );
  const field = screen.getByLabelText('Project name');
  const submit = screen.getByRole('button', { name: 'Create' });
  return { onClose, field, submit };
}

describe('Sheet', () => {
  it('focuses its first control, keeps Tab inside, closes on Escape through its owner, and gives focus back', () => {
    const opener = document.body.appendChild(document.createElement('button'));
    opener.focus();
    const onClose = vi.fn();
    const { unmount } = render(
      <Sheet label="Demo" onClose={onClose}>
        <input type="hidden" />
        <button disabled>Off</button>
        <button>One</button>
        <button>Two</button>
      </Sheet>,
    );
    const [one, two] = [screen.getByText('One'), screen.getByText('Two')];
    expect(document.activeElement).toBe(one);
    fireEvent.keyDown(one, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(two);
    fireEvent.keyDown(two, { key: 'Tab' });
    expect(document.activeElement).toBe(one);
    fireEvent.keyDown(one, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('dialog', { name: 'Demo' })).toHaveProperty('open', true);
    unmount();
    expect(document.activeElement).toBe(opener);
    opener.remove();
  });
});

describe('NameSheet', () => {
  it.each(['', '   ', '\t'])('keeps submit disabled for the name %j', (name) => {
    const { field, submit } = nameSheet({ initialName: 'x' });
    fireEvent.change(field, { target: { value: name } });
    expect(submit).toHaveProperty('disabled', true);
  });

  it('submits the trimmed name and closes on success', async () => {
    const onSubmit = vi.fn(async () => true);
    const { field, submit, onClose } = nameSheet({ onSubmit });
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: '  Shop  ' } });
    await act(async () => fireEvent.click(submit));
    expect(onSubmit).toHaveBeenCalledWith('Shop');
    expect(onClose).toHaveBeenCalled();
  });

  it.each([
    ['the store’s error', async () => false, () => 'project name taken', 'project name taken'],
    ['the fallback without one', async () => false, () => null, 'The project could not be saved.'],
    ['the text of a thrown failure', async () => Promise.reject({ code: 'store', message: 'disk full' }), () => null, 'disk full'],
  ])('stays open with %s', async (_, onSubmit, currentError, shown) => {
    const { field, submit, onClose } = nameSheet({ onSubmit, currentError });
    fireEvent.change(field, { target: { value: 'Shop' } });
    await act(async () => fireEvent.click(submit));
    expect(screen.getByRole('alert').textContent).toBe(shown);
    expect(onClose).not.toHaveBeenCalled();
    expect(submit).toHaveProperty('disabled', false);
  });
});

describe('ConfirmButton', () => {
  it('asks before acting, and Cancel returns without acting', () => {
    const onConfirm = vi.fn();
    render(<ConfirmButton label="Delete suite" confirmLabel="Confirm deleting the suite" onConfirm={onConfirm} />);
    fireEvent.click(screen.getByRole('button', { name: 'Delete suite' }));
    expect(screen.getByRole('button', { name: 'Confirm deleting the suite' }).textContent).toBe('Confirm');
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(onConfirm).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Delete suite' }));
    fireEvent.click(screen.getByRole('button', { name: 'Confirm deleting the suite' }));
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('button', { name: 'Delete suite' }).textContent).toBe('Delete');
  });
});
