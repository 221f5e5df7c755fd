import type { AppInfo } from '../../model';
import { EnvironmentStatus } from '../environments';
import { SyncIndicator } from '../sync';

export interface StatusError {
  text: string;
  dismiss: () => void;
}

// Left to right: the version, the error lines, then the slots of the
// active environment and of the sync indicator, which their own views fill.
export function StatusBar({ info, errors, onShowConflicts }: { info: AppInfo | null; errors: StatusError[]; onShowConflicts: () => void }) {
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
      <SyncIndicator onShowConflicts={onShowConflicts} />
    </footer>
  );
}
