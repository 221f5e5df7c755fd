// A request's TLS choice: the environment's, or its own.

import type { TlsVerification } from '../../model';

export interface RequestSettingsProps {
  tlsVerification: TlsVerification;
  onChange: (choice: TlsVerification) => void;
  // The active environment's setting; true with no environment active.
  environmentVerifies: boolean;
  readOnly: boolean;
}

export function RequestSettings({ tlsVerification, onChange, environmentVerifies, readOnly }: RequestSettingsProps) {
  return (
    <div className="request-settings">
      <label className="field">
        <span>Verify TLS certificate</span>
        <select aria-label="Verify TLS certificate" value={tlsVerification} disabled={readOnly} onChange={(e) => onChange(e.target.value as TlsVerification)}>
          <option value="inherit">Environment setting ({environmentVerifies ? 'verify' : "don't verify"})</option>
          <option value="on">Verify</option>
          <option value="off">Don't verify</option>
        </select>
      </label>
      <p className="hint">
        Turn off for servers with self-signed or internal certificates. The connection is then not protected against interception. The request's choice
        wins over the environment's.
      </p>
    </div>
  );
}
