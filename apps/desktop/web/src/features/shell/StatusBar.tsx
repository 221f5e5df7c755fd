import type { AppInfo } from '../../model';
import { EnvironmentStatus } from '../environments';

export interface StatusError {
  text: string;
  dismiss: () => void;
}

// Left to right: the version, the error lines, then the slots of the
// active environment and of the sync indicator, which their own views fill.
export function StatusBar({ info, errors }: { info: AppInfo | null; errors: StatusError[] }) {
  return (
    <footer className="shell-status">
      {info && (
        <span className="shell-status-info">
          Quorvane {info.version} · {info.platform}
        </span>
      )}
      <span className="shell-spacer" />
      {errors.map((error) => (
        <span key={error.text} role="alert">
          {error.text}
          <button type="button" className="shell-dismiss" aria-label="Dismiss error" onClick={error.dismiss}>
            ×
          </button>
        </span>
      ))}
      <EnvironmentStatus />
      {/* Slot: the sync indicator, whose conflicts button opens the conflicts sheet. */}
    </footer>
  );
}
