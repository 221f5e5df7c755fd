// How the page takes in a file the user chooses for its text (an import, a
// run's data): the engine's file input, out of sight inside a label that
// the caller draws as its control, so a click on it, or a key on the input
// it holds, opens the file dialog. A file the core reads itself, by its
// path, comes from pickFile instead. The input forgets each file once it
// is handed on, so choosing the same file again reads it again; a choice
// of no file is handed on as null.

import type { ReactNode } from 'react';

export interface FileChooserProps {
  // The input's accessible name.
  label: string;
  // The file types the dialog offers, as the input's accept attribute.
  accept: string;
  className: string;
  onFile: (file: File | null) => void;
  // The input's description, such as the element naming the file chosen.
  describedBy?: string;
  children: ReactNode;
}

export function FileChooser({ label, accept, className, onFile, describedBy, children }: FileChooserProps) {
  return (
    <label className={className}>
      {children}
      <input
        type="file"
        aria-label={label}
        aria-describedby={describedBy}
        className="visually-hidden"
        accept={accept}
        onChange={(event) => {
          const file = event.target.files?.[0] ?? null;
          event.target.value = '';
          onFile(file);
        }}
      />
    </label>
  );
}
