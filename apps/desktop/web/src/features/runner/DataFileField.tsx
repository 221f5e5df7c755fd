// The "Data file" field of the runner and the suite editor: a button that
// opens the file dialog, and beside it the name of the file chosen, which
// the dialog's input describes itself by.

import { useId } from 'react';
import { FileChooser, tooltip } from '../../toolkit';

export interface DataFileFieldProps {
  // The name of the file chosen last; null while none is.
  fileName: string | null;
  onFile: (file: File | null) => void;
}

export function DataFileField({ fileName, onFile }: DataFileFieldProps) {
  const nameId = useId();
  return (
    <div className="field">
      <span>Data file</span>
      <span className="file-choice">
        <FileChooser label="Data file" accept=".csv,.json" className="file-choice-button" describedBy={nameId} onFile={onFile}>
          Choose…
        </FileChooser>
        <span id={nameId} className="file-choice-name" title={tooltip(fileName)}>
          {fileName ?? 'No file'}
        </span>
      </span>
    </div>
  );
}
