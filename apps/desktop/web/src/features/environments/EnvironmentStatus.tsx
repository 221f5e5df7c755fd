// The active environment in the status bar: "Staging · 3 variables".

import { selectActiveEnvironment, useEnvironmentsStore } from '../../state';

export function EnvironmentStatus() {
  const environment = useEnvironmentsStore(selectActiveEnvironment);
  if (!environment) return null;
  const count = environment.variables.length;
  return (
    <span className="shell-status-environment">
      {environment.name} · {count} {count === 1 ? 'variable' : 'variables'}
    </span>
  );
}
