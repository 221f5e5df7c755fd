// The requests of a project to tick for a run, in the order they run: an
// imported or shared project may hold any number (20,000 held the window
// for over a second and took 300 MB), so only those in view are drawn, a
// windowed list of one line each whose boxes Tab walks in order.

import { lineText, tooltip, WindowedList } from '../../toolkit';
import { runnableLabel } from './runnable';
import type { RunnableRequest } from './runnable';

// Matches the stylesheet's height of a request of .request-checklist.
export const CHECKLIST_ROW_PX = 24;

export interface RequestChecklistProps {
  requests: RunnableRequest[];
  ticked: (id: string) => boolean;
  onToggle: (id: string, ticked: boolean) => void;
  // The class of each request's label.
  itemClass: string;
}

export function RequestChecklist({ requests, ticked, onToggle, itemClass }: RequestChecklistProps) {
  return (
    <WindowedList
      className="request-checklist"
      count={requests.length}
      itemPx={CHECKLIST_ROW_PX}
      focus="rows"
      renderItem={(i) => {
        const request = requests[i]!;
        const label = runnableLabel(request);
        return (
          <label className={itemClass} title={tooltip(label)}>
            <input type="checkbox" checked={ticked(request.id)} onChange={(e) => onToggle(request.id, e.target.checked)} />
            <span>{lineText(label)}</span>
          </label>
        );
      }}
    />
  );
}
