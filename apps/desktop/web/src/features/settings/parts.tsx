// Pieces both settings views show.

import { platformText } from '../../toolkit';
import { CHANGED_ELSEWHERE } from '../environments';

export const VIEWER_HINT = 'You’re a viewer in this workspace.';

export function ChangedNotice({ onDiscard }: { onDiscard: () => void }) {
  return (
    <p className="settings-notice" role="alert">
      {CHANGED_ELSEWHERE}{' '}
      <button type="button" onClick={onDiscard}>
        Discard my changes
      </button>
    </p>
  );
}

export function SaveActions({ status, disabled, onSave }: { status: string | null; disabled: boolean; onSave: () => void }) {
  return (
    <div className="settings-actions">
      <span role="status">{status}</span>
      <button type="button" className="primary" title={`Save (${platformText('⌘S', 'Ctrl+S')})`} disabled={disabled} onClick={onSave}>
        Save settings
      </button>
    </div>
  );
}
