import type { SuiteNotification, SuiteRunStatus } from '../../model';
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
  return text === '' ? null : <span className={`suite-notification suite-notification-${notification}`}>{text}</span>;
}
