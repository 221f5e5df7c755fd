// Turns a Postman v2.1 collection or this program's own export into a new
// project: from a chosen file, a dropped one, or pasted text.

import { useState } from 'react';
import type { DragEvent, FormEvent } from 'react';
import { importNative, importPostman } from '../../commands';
import { errorMessage } from '../../platform';
import { useProjectsStore } from '../../state';
import { FileChooser, Sheet, TextArea, UploadIcon } from '../../toolkit';

type Format = 'postman' | 'native';

// A file larger than this is not put in the field, which would lay out
// every line of it (a collection of some megabytes held the page for tens
// of seconds): it is kept as read, for Import.
export const SHOWN_FILE_BYTES = 2 ** 20;

const FORMATS: [Format, string][] = [
  ['postman', 'Postman v2.1'],
  ['native', 'Quorvane export'],
];

export function ImportSheet({ onClose }: { onClose: () => void }) {
  const [format, setFormat] = useState<Format>('postman');
  const [json, setJson] = useState('');
  const [dropping, setDropping] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  // A file too long to lay out in the field, kept for Import instead.
  const [held, setHeld] = useState<{ name: string; size: number; text: string } | null>(null);

  const take = (file: File | null | undefined) => {
    if (!file) return;
    file.text().then(
      (text) => {
        const large = file.size > SHOWN_FILE_BYTES;
        setHeld(large ? { name: file.name, size: file.size, text } : null);
        setJson(large ? '' : text);
      },
      (failure: unknown) => setError(errorMessage(failure)),
    );
  };
  // Text typed or pasted into the field takes the place of a file kept.
  const type = (text: string) => {
    setJson(text);
    if (text !== '') setHeld(null);
  };
  const source = held !== null && json.trim() === '' ? held.text : json;
  // The drop is ours: the web view must not open the file in place of the page.
  const over = (event: DragEvent) => {
    event.preventDefault();
    setDropping(true);
  };
  const drop = (event: DragEvent) => {
    event.preventDefault();
    setDropping(false);
    take(event.dataTransfer.files[0]);
  };

  const submit = async () => {
    if (busy || source.trim() === '') return;
    setBusy(true);
    setError(null);
    try {
      const project = await (format === 'postman' ? importPostman(source) : importNative(source));
      const projects = useProjectsStore.getState();
      projects.add(project);
      projects.select(project.id);
      onClose();
    } catch (failure) {
      setError(errorMessage(failure));
      setBusy(false);
    }
  };

  return (
    <Sheet label="Import project" onClose={onClose}>
      <form
        onSubmit={(event: FormEvent) => {
          event.preventDefault();
          submit();
        }}
      >
        <h2>Import project</h2>
        <div role="radiogroup" aria-label="Format" className="segmented">
          {FORMATS.map(([value, label]) => (
            <label key={value}>
              <input type="radio" name="import-format" value={value} checked={format === value} onChange={() => setFormat(value)} />
              <span>{label}</span>
            </label>
          ))}
        </div>
        <div
          className="import-drop"
          {...(dropping ? { 'data-dropping': '' } : {})}
          onDragEnter={over}
          onDragOver={over}
          onDragLeave={() => setDropping(false)}
          onDrop={drop}
        >
          <UploadIcon />
          <span>
            Drop a .json file here, or{' '}
            <FileChooser label="Import file" accept=".json,application/json" className="import-choose" onFile={take}>
              choose a file…
            </FileChooser>
          </span>
        </div>
        <label className="field">
          <span>Or paste JSON</span>
          <TextArea aria-label="Import JSON" rows={6} value={json} onText={type} />
        </label>
        {held !== null && (
          <p className="hint import-held">{`${held.name} (${(held.size / 2 ** 20).toFixed(1)} MiB) will be imported. Text pasted into the field replaces it.`}</p>
        )}
        <p className="hint import-note">A project that already exists is imported as a copy with new ids.</p>
        {error !== null && <p role="alert">{error}</p>}
        <div className="sheet-actions">
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={busy || source.trim() === ''}>
            Import
          </button>
        </div>
      </form>
    </Sheet>
  );
}
