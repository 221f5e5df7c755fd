import type { SuiteNotification, SuiteRunStatus } from '../../model';
import { tooltip } from '../../toolkit';
import { notificationText, STATUS_LABELS } from './texts';

export function StatusBadge({ status }: { status: SuiteRunStatus }) {
  return (
    <span className="suite-status" data-status={status}>
      {STATUS_LABELS[status]}
    </span>
  );
}

export function NotificationNote({ notification, error }: { notification: SuiteNotification | null; error: string | null }) {
  const text = notificationText(notification, error);
  // A history row cuts it to its line: the tooltip holds the rest.
  return text === '' ? null : (
    <span className={`suite-notification suite-notification-${notification}`} title={tooltip(text)}>
      {text}
    </span>
  );
}
