// A choice of a few values drawn as one pill of segments (radio buttons).
// It is drawn again only when its own choice, options or state change: an
// input that React updates gets its name and type written again (to keep
// radio groups whole), which the engine takes for a change of the page's
// style, so a choice beside a field being typed in must not be touched at
// every key. `onChoose` is meant to stay the same function.

import { memo } from 'react';

export interface SegmentedChoiceProps<T extends string> {
  legend: string;
  name: string;
  options: readonly (readonly [T, string])[];
  value: T;
  onChoose: (value: T) => void;
  disabled?: boolean;
  className?: string;
}

function Choice<T extends string>({ legend, name, options, value, onChoose, disabled = false, className }: SegmentedChoiceProps<T>) {
  return (
    <fieldset className={className === undefined ? 'segmented' : `segmented ${className}`} disabled={disabled}>
      <legend className="visually-hidden">{legend}</legend>
      {options.map(([option, label]) => (
        <label key={option}>
          <input type="radio" name={name} value={option} checked={value === option} onChange={() => onChoose(option)} />
          <span>{label}</span>
        </label>
      ))}
    </fieldset>
  );
}

export const SegmentedChoice = memo(Choice) as typeof Choice;
