// Opens the published docs of a shared project (or one of its requests) in
// the browser.

import { useState } from 'react';
import { openDocs } from '../../commands';
import { errorMessage } from '../../platform';
import { tooltip } from '../../toolkit';

export interface OpenDocsButtonProps {
  projectId: string;
  requestId?: string;
  shared: boolean;
  signedIn: boolean;
}

export function OpenDocsButton({ projectId, requestId, shared, signedIn }: OpenDocsButtonProps) {
  const [error, setError] = useState<string | null>(null);
  if (!shared) return null;
  const open = () => {
    setError(null);
    openDocs(projectId, requestId ?? null).catch((failure: unknown) => setError(errorMessage(failure)));
  };
  return (
    <span className="open-docs">
      <button
        type="button"
        disabled={!signedIn}
        title={tooltip(signedIn ? 'Open the published docs in your browser' : 'Sign in to open the docs.')}
        onClick={open}
      >
        Open docs
      </button>
      {error !== null && <span role="alert">{error}</span>}
    </span>
  );
}
