// The toolbar's choice of the active environment, with a way to the
// environments view.

import { useMemo } from 'react';
import { useEnvironmentsStore } from '../../state';
import { ChevronDownIcon, ListSelect, PencilIcon } from '../../toolkit';
import type { ListOption } from '../../toolkit';

export const MANAGE_VALUE = '__manage__';

export interface EnvironmentSelectorProps {
  onManage?: () => void;
  onEdit?: () => void;
}

export function EnvironmentSelector({ onManage, onEdit }: EnvironmentSelectorProps) {
  const environments = useEnvironmentsStore((s) => s.environments);
  const activeId = useEnvironmentsStore((s) => s.activeId);
  const active = activeId !== null && environments.some((e) => e.id === activeId) ? activeId : null;
  const manage = onManage !== undefined;
  const options = useMemo(() => {
    const list: ListOption[] = [{ value: '', label: 'No environment' }];
    for (const e of environments) list.push({ value: e.id, label: e.name });
    if (manage) list.push({ value: MANAGE_VALUE, label: 'Manage environments…' });
    return list;
  }, [environments, manage]);
  const choose = (value: string) => {
    if (value === MANAGE_VALUE) {
      onManage?.();
      return;
    }
    useEnvironmentsStore.getState().setActive(value === '' ? null : value);
  };

  return (
    <div className="environment-selector" {...(active !== null ? { 'data-active': '' } : {})}>
      <span className="environment-dot" aria-hidden="true" />
      <ListSelect label="Environment" value={active ?? ''} options={options} chevron={false} onChoose={choose} />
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
