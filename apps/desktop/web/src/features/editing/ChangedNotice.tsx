// The notice of an editor whose document changed on the server (or in
// another view) while it held unsaved input: saving replaces those changes,
// or the user drops the input for what is stored now.

export const CHANGED_ELSEWHERE = 'This was changed elsewhere since you opened it. Saving will replace those changes.';

export interface ChangedNoticeProps {
  onDiscard: () => void;
  className?: string;
}

export function ChangedNotice({ onDiscard, className }: ChangedNoticeProps) {
  return (
    <p className={className} role="alert">
      {CHANGED_ELSEWHERE}{' '}
      <button type="button" onClick={onDiscard}>
        Discard my changes
      </button>
    </p>
  );
}
