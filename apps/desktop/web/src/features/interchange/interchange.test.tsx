import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { failWith, installFakeShell } from '../../test/fakeShell';
import type { AnswerTable, Call, FakeShell } from '../../test/fakeShell';
import type { CommandName } from '../../contract';
import { projectOf } from '../../test/documents';
import { useProjectsStore } from '../../state';
import { ExportSheet, ImportSheet } from '.';

let shell: FakeShell | undefined;
afterEach(() => {
  shell?.uninstall();
  shell = undefined;
  vi.restoreAllMocks();
});

const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));
// jsdom's files cannot be read as text; the engine's can.
const file = (name: string, text: string) => ({ name, text: async () => text }) as unknown as File;
const field = () => screen.getByLabelText('Import JSON') as HTMLTextAreaElement;
const importButton = () => screen.getByRole('button', { name: 'Import' }) as HTMLButtonElement;

function renderImport(answers: AnswerTable) {
  shell = installFakeShell(answers);
  const onClose = vi.fn();
  render(<ImportSheet onClose={onClose} />);
  return onClose;
}

describe('the import sheet', () => {
  it('imports a chosen file in the chosen format, adds the project and selects it', async () => {
    const imported = projectOf(['Ping'], 'new-1', 'Imported');
    const onClose = renderImport({ import_native: imported });
    expect(importButton().disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Import file'), { target: { files: [file('export.json', '{"format":1}')] } });
    await settle();
    expect(field().value).toBe('{"format":1}');
    fireEvent.click(screen.getByLabelText('Quorvane export'));
    fireEvent.click(importButton());
    await settle();
    expect(shell!.calls).toEqual([{ name: 'import_native', args: { json: '{"format":1}' } }] satisfies Call[]);
    expect(useProjectsStore.getState()).toMatchObject({ currentId: 'new-1', projects: { 'new-1': imported } });
    expect(useProjectsStore.getState().summaries.map((s) => s.name)).toEqual(['Imported']);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('takes the first dropped file over, as the page and not the web view', async () => {
    renderImport({});
    const zone = document.querySelector('.import-drop')!;
    fireEvent.dragOver(zone, { dataTransfer: { files: [] } });
    expect(zone.hasAttribute('data-dropping')).toBe(true);
    const taken = !fireEvent.drop(zone, { dataTransfer: { files: [file('notes.txt', 'not json at all'), file('b.json', '{}')] } });
    await settle();
    expect([taken, zone.hasAttribute('data-dropping'), field().value]).toEqual([true, false, 'not json at all']);
    // The format stays as chosen; the text stays through a change of format.
    fireEvent.click(screen.getByLabelText('Quorvane export'));
    expect(field().value).toBe('not json at all');
  });

  it('keeps a file past 1 MiB for Import rather than in the field, until text is typed in its place', async () => {
    const imported = projectOf(['Ping'], 'new-2', 'Big');
    renderImport({ import_postman: imported });
    const text = `{"info":{},"item":[${'{},'.repeat(400000)}{}]}`;
    const big = { name: 'big.json', size: text.length, text: async () => text } as unknown as File;
    fireEvent.change(screen.getByLabelText('Import file'), { target: { files: [big] } });
    await settle();
    expect([field().value, importButton().disabled, document.querySelector('.import-held')?.textContent]).toEqual([
      '',
      false,
      'big.json (1.1 MiB) will be imported. Text pasted into the field replaces it.',
    ]);
    fireEvent.change(field(), { target: { value: '{}' } });
    expect(document.querySelector('.import-held')).toBeNull();
    fireEvent.change(field(), { target: { value: '' } });
    expect(importButton().disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Import file'), { target: { files: [big] } });
    await settle();
    fireEvent.click(importButton());
    await settle();
    expect(shell!.calls).toEqual([{ name: 'import_postman', args: { json: text } }] satisfies Call[]);
  });

  it('keeps the sheet open with the text and the core’s message when the import fails', async () => {
    const onClose = renderImport({ import_postman: failWith({ code: 'import', message: 'the file is not valid JSON: expected value at line 1' }) });
    fireEvent.change(field(), { target: { value: 'not json' } });
    fireEvent.click(importButton());
    await settle();
    expect([screen.getByRole('alert').textContent, field().value, onClose.mock.calls.length]).toEqual([
      'the file is not valid JSON: expected value at line 1',
      'not json',
      0,
    ]);
    expect(shell!.calls.map((c) => c.name)).toEqual(['import_postman'] satisfies CommandName[]);
    expect(importButton().disabled).toBe(false);
  });
});

describe('the export sheet', () => {
  it('shows the document once it arrives, and copies it', async () => {
    let release!: (text: string) => void;
    shell = installFakeShell({ export_native: () => new Promise<string>((r) => (release = r)) });
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    render(<ExportSheet projectId="p1" onClose={() => {}} />);
    expect(screen.getByText('Exporting…')).not.toBeNull();
    expect(screen.queryByRole('button', { name: 'Copy to clipboard' })).toBeNull();
    await act(async () => release('{"format":"quorvane"}'));
    expect((screen.getByLabelText('Exported JSON') as HTMLTextAreaElement).value).toBe('{"format":"quorvane"}');
    fireEvent.click(screen.getByRole('button', { name: 'Copy to clipboard' }));
    await settle();
    expect(writeText).toHaveBeenCalledWith('{"format":"quorvane"}');
    expect(screen.getByRole('button', { name: 'Copied' })).not.toBeNull();
    expect(shell.calls).toEqual([{ name: 'export_native', args: { id: 'p1' } }] satisfies Call[]);
  });

  it('shows a failure without a copy button', async () => {
    shell = installFakeShell({ export_native: failWith({ code: 'notFound', message: 'project p1 not found' }) });
    render(<ExportSheet projectId="p1" onClose={() => {}} />);
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('project p1 not found');
    expect([screen.queryByText('Exporting…'), screen.queryByRole('button', { name: 'Copy to clipboard' })]).toEqual([null, null]);
  });
});
