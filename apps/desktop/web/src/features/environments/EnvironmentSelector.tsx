// The toolbar's choice of the active environment, with a way to the
// environments view.

import { useEnvironmentsStore } from '../../state';
import { ChevronDownIcon, PencilIcon, Select } from '../../toolkit';

export const MANAGE_VALUE = '__manage__';

export interface EnvironmentSelectorProps {
  onManage?: () => void;
  onEdit?: () => void;
}

export function EnvironmentSelector({ onManage, onEdit }: EnvironmentSelectorProps) {
  const environments = useEnvironmentsStore((s) => s.environments);
  const activeId = useEnvironmentsStore((s) => s.activeId);
  const active = activeId !== null && environments.some((e) => e.id === activeId) ? activeId : null;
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
      <Select aria-label="Environment" value={active ?? ''} onChange={(e) => choose(e.target.value)}>
        <option value="">No environment</option>
        {environments.map((e) => (
          <option key={e.id} value={e.id}>
            {e.name}
          </option>
        ))}
        {onManage && <option value={MANAGE_VALUE}>Manage environments…</option>}
      </Select>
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
