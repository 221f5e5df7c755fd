// The names a request's references can resolve to: globals, the project and
// the active environment, each with its current values. The values are read
// again whenever the project, the environment or the tab's run changes (a
// run may have stored new ones); an answer for an earlier combination is
// dropped.

import { useMemo, useState } from 'react';
import { getLocalValues } from '../../commands';
import type { LocalValues, RequestRun } from '../../model';
import { selectActiveEnvironment, useEnvironmentsStore, useProjectsStore } from '../../state';
import { useLatestEffect } from '../../toolkit';
import { definedNames } from './variableMarks';

interface LevelValues {
  globals: LocalValues;
  project: LocalValues;
  environment: LocalValues;
}

const none: LevelValues = { globals: {}, project: {}, environment: {} };
const orEmpty = (call: Promise<LocalValues>) => call.catch((): LocalValues => ({}));

export function useDefinedNames(projectId: string, run: RequestRun | null): Set<string> {
  const globals = useEnvironmentsStore((s) => s.globals);
  const environment = useEnvironmentsStore(selectActiveEnvironment);
  const environmentId = environment?.id ?? null;
  const projectVariables = useProjectsStore((s) => s.projects[projectId]?.variables);
  const [values, setValues] = useState<LevelValues>(none);

  useLatestEffect(
    (latest) => {
      Promise.all([
        orEmpty(getLocalValues('globals', '')),
        orEmpty(getLocalValues('project', projectId)),
        environmentId === null ? Promise.resolve({}) : orEmpty(getLocalValues('environment', environmentId)),
      ]).then(latest(([g, p, e]) => setValues({ globals: g, project: p, environment: e })));
    },
    [projectId, environmentId, run],
  );

  return useMemo(
    () =>
      definedNames([
        { variables: globals, values: values.globals },
        { variables: projectVariables ?? [], values: values.project },
        { variables: environment?.variables ?? [], values: environmentId === null ? {} : values.environment },
      ]),
    [globals, projectVariables, environment, environmentId, values],
  );
}
