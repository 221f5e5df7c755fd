// A suite's schedule: a preset or a cron text of one's own, with the next
// run times as the server computes them (as many as it lists: a windowed
// list).

import { useMemo, useState } from 'react';
import { previewSchedule } from '../../commands';
import { errorMessage } from '../../platform';
import type { SuiteNotify } from '../../model';
import { markLatest, Select, TextInput, useLatestEffect, WindowedList } from '../../toolkit';
import { SCHEDULE_ZONE, emailWarning, scheduleTime } from './texts';

export const PRESETS: [string, string | null][] = [
  ['Manual only', null],
  ['Every 5 minutes', '*/5 * * * *'],
  ['Every 15 minutes', '*/15 * * * *'],
  ['Hourly', '0 * * * *'],
  ['Daily at 08:00', '0 8 * * *'],
  ['Weekdays at 08:00', '0 8 * * 1-5'],
];
export const PREVIEW_DELAY_MS = 300;
// Matches the stylesheet's line height of the preview's times.
export const PREVIEW_LINE_PX = 18;
// Marks the moment a preview reached the page (bench/suite_lists).
export const PREVIEW_RECEIVED_MARK = 'quorvane:schedule-preview-received';

const MANUAL = 'manual';
const CUSTOM = 'custom';
const isPreset = (schedule: string | null) => PRESETS.some(([, cron]) => cron === schedule);

type Preview = { expression: string; next: string[] } | { expression: string; error: string };

export interface SchedulePickerProps {
  schedule: string | null;
  notify: SuiteNotify;
  onChange: (schedule: string | null) => void;
}

export function SchedulePicker({ schedule, notify, onChange }: SchedulePickerProps) {
  const [custom, setCustom] = useState(() => !isPreset(schedule));
  const [preview, setPreview] = useState<Preview | null>(null);
  const trimmed = schedule?.trim() ?? '';

  // Only the latest call's answer counts.
  useLatestEffect(
    (latest) => {
      if (trimmed === '') return undefined;
      const timer = setTimeout(() => {
        previewSchedule(trimmed).then(
          latest((answer) => {
            markLatest(PREVIEW_RECEIVED_MARK);
            setPreview({ expression: trimmed, next: answer.next });
          }),
          latest((failure: unknown) => setPreview({ expression: trimmed, error: errorMessage(failure) })),
        );
      }, PREVIEW_DELAY_MS);
      return () => clearTimeout(timer);
    },
    [trimmed],
  );

  const current = preview !== null && preview.expression === trimmed ? preview : null;
  const shownTimes = current !== null && 'next' in current ? current.next : null;
  // Once per answer: the editor draws the picker again at every key.
  const warning = useMemo(() => (shownTimes === null ? null : emailWarning(notify, shownTimes)), [notify, shownTimes]);
  const selectValue = custom ? CUSTOM : (schedule ?? MANUAL);
  const choose = (value: string) => {
    if (value === CUSTOM) {
      setCustom(true);
      return;
    }
    setCustom(false);
    onChange(value === MANUAL ? null : value);
  };

  let line;
  if (schedule === null && !custom) line = <p className="schedule-hint">Runs only when someone clicks Run now.</p>;
  else if (trimmed === '') line = <p className="schedule-hint">Five fields: minute hour day-of-month month day-of-week, e.g. 30 7 * * 1-5</p>;
  else if (current === null) line = <p className="schedule-hint">Checking…</p>;
  else if ('error' in current)
    line = (
      <p className="schedule-error" role="alert">
        {current.error}
      </p>
    );
  else {
    const times = current.next;
    line = (
      <div className="schedule-preview">
        {`Next runs (${SCHEDULE_ZONE}):`}
        <WindowedList label="Next runs" count={times.length} itemPx={PREVIEW_LINE_PX} focus="list" renderItem={(i) => scheduleTime(times[i]!)} />
      </div>
    );
  }

  return (
    <div className="schedule-picker" role="group" aria-label="Schedule">
      <div className="schedule-inputs">
        <Select aria-label="Schedule" value={selectValue} onChange={(e) => choose(e.target.value)}>
          {PRESETS.map(([label, cron]) => (
            <option key={label} value={cron ?? MANUAL}>
              {label}
            </option>
          ))}
          <option value={CUSTOM}>Custom…</option>
        </Select>
        {custom && (
          <TextInput
            className="schedule-custom"
            aria-label="Cron expression"
            placeholder="30 7 * * 1-5"
            spellCheck={false}
            value={schedule ?? ''}
            onText={onChange}
          />
        )}
      </div>
      {line}
      {warning && <p className="schedule-warning">{warning}</p>}
    </div>
  );
}
