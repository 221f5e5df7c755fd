// A project's export document, shown for copying: the interface writes no
// file.

import { useState } from 'react';
import { exportNative } from '../../commands';
import { errorMessage } from '../../platform';
import { Sheet, useLatestEffect } from '../../toolkit';

export const EXPORT_HINT =
  "The export includes the project's environments. Only variables marked secret are blanked, in the project and in every environment; tokens typed directly into Auth or headers are exported as-is. Current values are never exported.";

export function ExportSheet({ projectId, onClose }: { projectId: string; onClose: () => void }) {
  const [text, setText] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [copied, setCopied] = useState(false);

  useLatestEffect(
    (latest) => {
      exportNative(projectId).then(
        latest(setText),
        latest((failure: unknown) => setError(errorMessage(failure))),
      );
    },
    [projectId],
  );

  const copy = () => {
    if (text === null) return;
    setError(null);
    navigator.clipboard.writeText(text).then(
      () => setCopied(true),
      (failure: unknown) => setError(errorMessage(failure)),
    );
  };

  return (
    <Sheet label="Export project" onClose={onClose}>
      <section className="export-sheet">
        <h2>Export project</h2>
        <p className="hint">{EXPORT_HINT}</p>
        {text === null && error === null && <p>Exporting…</p>}
        {error !== null && <p role="alert">{error}</p>}
        {text !== null && <textarea aria-label="Exported JSON" rows={12} readOnly value={text} />}
        <div className="sheet-actions">
          {text !== null && (
            <button type="button" onClick={copy}>
              {copied ? 'Copied' : 'Copy to clipboard'}
            </button>
          )}
          <button type="button" className="primary" onClick={onClose}>
            Close
          </button>
        </div>
      </section>
    </Sheet>
  );
}
