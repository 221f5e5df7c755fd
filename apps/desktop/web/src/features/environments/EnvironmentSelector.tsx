// The toolbar's choice of the active environment, with a way to the
// environments view.

import { useLayoutEffect, useRef, useState } from 'react';
import { useEnvironmentsStore } from '../../state';
import { ChevronDownIcon, PencilIcon } from '../../toolkit';

export const MANAGE_VALUE = '__manage__';

export interface EnvironmentSelectorProps {
  onManage?: () => void;
  onEdit?: () => void;
}

export function EnvironmentSelector({ onManage, onEdit }: EnvironmentSelectorProps) {
  const environments = useEnvironmentsStore((s) => s.environments);
  const activeId = useEnvironmentsStore((s) => s.activeId);
  const active = activeId !== null && environments.some((e) => e.id === activeId) ? activeId : null;
  // The web view fires no change for a choice of the option at the index
  // the user last chose, even when the selection was set back or the
  // options moved since (as after "Manage environments…"). A new element
  // for every selection and list the user did not just choose starts with
  // no such memory; the focus moves over to it.
  const [round, setRound] = useState(0);
  const key = `${round}|${active ?? ''}|${environments.map((e) => e.id).join(',')}`;
  const select = useRef<HTMLSelectElement>(null);
  const refocus = useRef(false);
  useLayoutEffect(() => {
    if (refocus.current) select.current?.focus();
    refocus.current = false;
  }, [key]);

  const choose = (value: string, focused: boolean) => {
    refocus.current = focused;
    if (value === MANAGE_VALUE) {
      setRound((n) => n + 1);
      onManage?.();
      return;
    }
    useEnvironmentsStore.getState().setActive(value === '' ? null : value);
  };

  return (
    <div className="environment-selector" {...(active !== null ? { 'data-active': '' } : {})}>
      <span className="environment-dot" aria-hidden="true" />
      <select
        key={key}
        ref={select}
        aria-label="Environment"
        value={active ?? ''}
        onChange={(e) => choose(e.target.value, document.activeElement === e.target)}
      >
        <option value="">No environment</option>
        {environments.map((e) => (
          <option key={e.id} value={e.id}>
            {e.name}
          </option>
        ))}
        {onManage && <option value={MANAGE_VALUE}>Manage environments…</option>}
      </select>
      <ChevronDownIcon className="environment-chevron" />
      {active !== null && onEdit && (
        <button
          type="button"
          className="icon-button"
          aria-label="Edit environment"
          title="Edit environment"
          onClick={() => {
            useEnvironmentsStore.getState().requestEdit(active);
            onEdit();
          }}
        >
          <PencilIcon />
        </button>
      )}
    </div>
  );
}
