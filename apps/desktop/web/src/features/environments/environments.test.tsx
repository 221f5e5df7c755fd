import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeShell } from '../../test/fakeShell';
import type { FakeShell } from '../../test/fakeShell';
import { projectOf } from '../../test/documents';
import type { Environment, LocalValues, Variable } from '../../model';
import { isDirty, useEnvironmentsStore, useProjectsStore, useTabsStore } from '../../state';
import { mayClose } from '../tabs';
import { EnvironmentSelector, EnvironmentsView, SetByScriptsTable, VariableTable, setCurrentValue } from '.';
import { CHANGED_ELSEWHERE, DELETED_ON_SERVER } from './EnvironmentEditor';

let shell: FakeShell | undefined;
afterEach(() => {
  shell?.uninstall();
  shell = undefined;
});

const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));
const variable = (key: string, over: Partial<Variable> = {}): Variable => ({ key, value: `${key}-initial`, enabled: true, secret: false, ...over });

describe('setting a current value', () => {
  let ids = 0;
  const newId = () => `id${++ids}`;
  // [variables, values, row, text, expected variables (null: unchanged), expected values]
  const cases: [string, Variable[], LocalValues, number, string, Variable[] | null, LocalValues][] = [
    ['a key of its own', [variable('host')], { other: 'x' }, 0, 'h', null, { other: 'x', host: 'h' }],
    ['cleared', [variable('host')], { host: 'h' }, 0, '', null, {}],
    ['a row with an id moves a key entry to it', [variable('host', { id: 'v1' })], { host: 'old' }, 0, 'new', null, { v1: 'new' }],
    [
      'two rows named token',
      [variable('token'), variable('token', { value: 'b' })],
      { token: 'earlier' },
      1,
      'mine',
      [
        { id: 'id1', ...variable('token') },
        { id: 'id2', ...variable('token', { value: 'b' }) },
      ],
      { id1: 'earlier', id2: 'mine' },
    ],
    [
      'a key written by a user',
      [variable('__proto__'), variable('constructor')],
      {},
      0,
      'p',
      null,
      JSON.parse('{"__proto__":"p"}') as LocalValues,
    ],
  ];
  it.each(cases)('%s', (_name, variables, values, row, text, expectedVariables, expectedValues) => {
    ids = 0;
    const change = setCurrentValue(variables, values, row, text, newId);
    expect(change.variables ?? null).toEqual(expectedVariables);
    expect(JSON.stringify(change.values)).toBe(JSON.stringify(expectedValues));
    expect(Object.keys(change.variables?.[0] ?? {})[0]).toBe(expectedVariables ? 'id' : undefined);
  });
});

describe('the variable table', () => {
  function Table({ initial, values: startValues }: { initial: Variable[]; values: LocalValues }) {
    const [variables, setVariables] = useState(initial);
    const [values, setValues] = useState(startValues);
    return (
      <>
        <VariableTable label="Variable" variables={variables} onChange={setVariables} currentValues={values} onCurrentValuesChange={setValues} newId={() => 'new-id'} />
        <output data-testid="doc">{JSON.stringify({ variables, values })}</output>
      </>
    );
  }
  const doc = () => JSON.parse(screen.getByTestId('doc').textContent!) as { variables: Variable[]; values: LocalValues };
  const input = (name: string) => screen.getByLabelText(name) as HTMLInputElement;

  it('masks secrets until revealed, and again when the flag changes; marks follow their rows', () => {
    render(<Table initial={[variable('a'), variable('key', { secret: true, id: 'k1' }), variable('pw', { secret: true })]} values={{ k1: 'cur' }} />);
    expect([input('Variable 2 initial value').type, input('Variable 2 current value').type, input('Variable 2 current value').placeholder]).toEqual([
      'password',
      'password',
      '',
    ]);
    expect(input('Variable 1 current value').placeholder).toBe('a-initial');
    fireEvent.click(screen.getByRole('button', { name: 'Reveal Variable 2' }));
    expect([input('Variable 2 current value').type, screen.getByRole('button', { name: 'Reveal Variable 2' }).textContent]).toEqual(['text', 'Hide']);
    expect(input('Variable 2 current value').placeholder).toBe('key-initial');

    // Row 1 goes: the revealed row is now row 1 and still revealed, and its
    // current value stays; the removed row had no id.
    fireEvent.click(screen.getByRole('button', { name: 'Remove variable 1' }));
    expect([input('Variable 1 current value').type, input('Variable 1 current value').value, input('Variable 2 initial value').type]).toEqual([
      'text',
      'cur',
      'password',
    ]);
    fireEvent.click(screen.getByRole('checkbox', { name: 'Variable 1 secret' }));
    fireEvent.click(screen.getByRole('checkbox', { name: 'Variable 1 secret' }));
    expect(input('Variable 1 initial value').type).toBe('password');

    fireEvent.click(screen.getByRole('button', { name: 'Remove variable 1' }));
    expect(doc()).toEqual({ variables: [variable('pw', { secret: true })], values: {} });
  });

  it('clearing a current value shows the initial value as placeholder again', () => {
    render(<Table initial={[variable('host')]} values={{ host: 'h' }} />);
    fireEvent.change(input('Variable 1 current value'), { target: { value: '' } });
    expect([input('Variable 1 current value').value, input('Variable 1 current value').placeholder, doc().values]).toEqual(['', 'host-initial', {}]);
    fireEvent.click(screen.getByRole('button', { name: 'Add variable' }));
    expect(doc().variables[1]).toEqual({ key: '', value: '', enabled: true, secret: false });
    expect(document.activeElement).toBe(input('Variable 2 key'));
  });

  it('gives both rows named token ids when one gets a current value', () => {
    render(<Table initial={[variable('token'), variable('token')]} values={{ token: 'earlier' }} />);
    fireEvent.change(input('Variable 1 current value'), { target: { value: 'x' } });
    expect(doc().variables.map((v) => v.id)).toEqual(['new-id', 'new-id']);
  });
});

describe('the set-by-scripts table', () => {
  function Doc() {
    const [variables, setVariables] = useState<Variable[]>([variable('host', { id: 'h1' })]);
    const [values, setValues] = useState<LocalValues>({ h1: 'x', zeta: 'z', token: 'abc', host: 'by key' });
    return (
      <>
        <VariableTable label="Variable" variables={variables} onChange={setVariables} currentValues={values} onCurrentValuesChange={setValues} />
        <SetByScriptsTable
          variables={variables}
          currentValues={values}
          onRemove={(key) => setValues(({ [key]: _, ...rest }) => rest)}
          onDeclare={(key, secret) => setVariables([...variables, { key, value: '', enabled: true, secret }])}
        />
      </>
    );
  }

  it('lists undeclared keys in order; Declare moves one into the document, Remove drops its value', () => {
    render(<Doc />);
    const section = () => within(screen.getByRole('region', { name: 'Set by scripts' }));
    expect(section().getAllByRole('row').slice(1).map((r) => r.firstChild!.textContent)).toEqual(['token', 'zeta']);
    expect((section().getByLabelText('token current value') as HTMLInputElement).type).toBe('password');
    fireEvent.click(section().getByRole('button', { name: 'Reveal token' }));
    expect((section().getByLabelText('token current value') as HTMLInputElement).type).toBe('text');

    fireEvent.click(section().getByRole('checkbox', { name: 'token secret' }));
    fireEvent.click(section().getByRole('button', { name: 'Declare token' }));
    const current = screen.getByLabelText('Variable 2 current value') as HTMLInputElement;
    expect([(screen.getByLabelText('Variable 2 key') as HTMLInputElement).value, current.value, current.type]).toEqual(['token', 'abc', 'password']);

    fireEvent.click(section().getByRole('button', { name: 'Remove zeta' }));
    expect(screen.queryByRole('region', { name: 'Set by scripts' })).toBeNull();
  });
});

// A project p1 "Shop" with two environments; the core keeps what it is
// given.
function environmentsCore(values: Record<string, LocalValues | (() => Promise<LocalValues>)> = {}) {
  const environments: Environment[] = [
    { id: 'e1', name: 'Dev', projectId: 'p1', variables: [variable('host')], verifyTls: true },
    { id: 'e2', name: 'Prod', projectId: 'p1', variables: [], verifyTls: true },
  ];
  shell = installFakeShell(
    {
      list_environments: () => environments,
      get_globals: [],
      save_environment: ({ environment }: { environment: Environment }) => environment,
      delete_environment: null,
      save_globals: ({ variables }: { variables: Variable[] }) => variables,
      get_local_values: ({ ownerId }: { ownerId: string }) => {
        const answer = values[ownerId] ?? {};
        return typeof answer === 'function' ? answer() : answer;
      },
      save_local_values: ({ values: saved }: { values: LocalValues }) => saved,
    },
    { 'dialog.message': 'Cancel' },
  );
  useProjectsStore.getState().add(projectOf([], 'p1', 'Shop'));
  useProjectsStore.getState().select('p1');
  useTabsStore.getState().openView({ kind: 'environments', projectId: 'p1' });
  return shell;
}

const TAB = 'environments:p1';
const envTab = () => useTabsStore.getState().tabs.find((t) => t.key === TAB)!;

async function mountView() {
  await act(() => useEnvironmentsStore.getState().load('p1'));
  const view = render(
    <>
      <EnvironmentSelector onManage={() => {}} onEdit={() => {}} />
      <EnvironmentsView tabKey={TAB} projectId="p1" />
    </>,
  );
  await settle();
  return view;
}
const openEnv = async (name: string) => {
  fireEvent.click(within(screen.getByRole('list', { name: 'Environment list' })).getByRole('button', { name }));
  await settle();
};
const nameInput = () => screen.getByRole('textbox', { name: 'Environment name' }) as HTMLInputElement;

describe('the environment selector', () => {
  it('opens the manager without changing the active environment, and asks for the active one to be edited', async () => {
    environmentsCore();
    const calls: string[] = [];
    await act(() => useEnvironmentsStore.getState().load('p1'));
    render(<EnvironmentSelector onManage={() => calls.push('manage')} onEdit={() => calls.push('edit')} />);
    const select = () => screen.getByRole('combobox', { name: 'Environment' }) as HTMLSelectElement;
    expect(Array.from(select().options).map((o) => o.text)).toEqual(['No environment', 'Dev', 'Prod', 'Manage environments…']);
    expect(screen.queryByRole('button', { name: 'Edit environment' })).toBeNull();
    select().focus();
    fireEvent.change(select(), { target: { value: 'e2' } });
    expect(document.activeElement).toBe(select());
    fireEvent.change(select(), { target: { value: '__manage__' } });
    expect([select().value, useEnvironmentsStore.getState().activeId, calls]).toEqual(['e2', 'e2', ['manage']]);
    expect(select().closest('.environment-selector')!.hasAttribute('data-active')).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Edit environment' }));
    expect([useEnvironmentsStore.getState().editing, calls]).toEqual(['e2', ['manage', 'edit']]);
  });
});

describe('the environments view', () => {
  it('deleting the active environment leaves No environment selected', async () => {
    environmentsCore();
    await mountView();
    act(() => useEnvironmentsStore.getState().setActive('e1'));
    await openEnv('Dev');
    fireEvent.click(screen.getByRole('button', { name: 'Delete environment' }));
    fireEvent.click(screen.getByRole('button', { name: 'Confirm delete environment' }));
    await settle();
    expect((screen.getByRole('combobox', { name: 'Environment' }) as HTMLSelectElement).value).toBe('');
    expect(screen.getByRole('region', { name: 'Globals' })).toBeTruthy();
    expect(shell!.calls.filter((c) => c.name === 'delete_environment').map((c) => c.args)).toEqual([{ id: 'e1' }]);
  });

  it('follows the store: silently when unedited, with a notice over edits, and when deleted', async () => {
    environmentsCore();
    await mountView();
    await openEnv('Dev');
    const stored = () => useEnvironmentsStore.getState().environments[0]!;
    const replaceStored = (change: Partial<Environment> | null) =>
      act(() =>
        useEnvironmentsStore.setState((s) => ({
          environments: change === null ? s.environments.slice(1) : [{ ...s.environments[0]!, ...change }, ...s.environments.slice(1)],
        })),
      );

    await replaceStored({ name: 'Dev from server' });
    await settle();
    expect([nameInput().value, screen.queryByRole('alert')]).toEqual(['Dev from server', null]);

    fireEvent.change(nameInput(), { target: { value: 'Mine' } });
    await replaceStored({ name: 'Dev again' });
    expect(screen.getByRole('alert').textContent).toContain(CHANGED_ELSEWHERE);
    expect(nameInput().value).toBe('Mine');
    fireEvent.click(screen.getByRole('button', { name: 'Discard my changes' }));
    await settle();
    expect([nameInput().value, screen.queryByRole('alert'), stored().name]).toEqual(['Dev again', null, 'Dev again']);

    await replaceStored(null);
    expect(screen.getByRole('alert').textContent).toBe(DELETED_ON_SERVER);
    expect((screen.getByRole('button', { name: 'Save environment' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('keeps unsaved edits while its tab is open and marks the tab dirty, so closing asks', async () => {
    environmentsCore({ e1: { host: 'stored current' } });
    const first = await mountView();
    await openEnv('Dev');
    fireEvent.change(nameInput(), { target: { value: 'Dev edited' } });
    fireEvent.change(screen.getByLabelText('Variable 1 current value'), { target: { value: 'typed' } });
    await openEnv('Prod');
    fireEvent.change(nameInput(), { target: { value: 'Prod edited' } });
    expect(isDirty(envTab())).toBe(true);

    // Another tab is shown and this one comes back.
    first.unmount();
    await mountView();
    expect(nameInput().value).toBe('Prod edited');
    await openEnv('Dev');
    expect([nameInput().value, (screen.getByLabelText('Variable 1 current value') as HTMLInputElement).value]).toEqual(['Dev edited', 'typed']);

    expect(await mayClose([envTab()])).toBe(false);
    expect(shell!.operations.filter((o) => o.name === 'dialog.message')).toHaveLength(1);

    // Saving one of them leaves the tab dirty until the other is saved too.
    fireEvent.click(screen.getByRole('button', { name: 'Save environment' }));
    await settle();
    expect([screen.getByRole('status').textContent, isDirty(envTab())]).toEqual(['Saved', true]);
    await openEnv('Prod');
    fireEvent.click(screen.getByRole('button', { name: 'Save environment' }));
    await settle();
    expect(isDirty(envTab())).toBe(false);
    expect(shell!.calls.filter((c) => c.name === 'save_local_values').map((c) => c.args)).toEqual([
      { scope: 'environment', ownerId: 'e1', values: { host: 'typed' } },
      { scope: 'environment', ownerId: 'e2', values: {} },
    ]);
  });

  it('drops the current values of an environment left before they arrived', async () => {
    let release!: (values: LocalValues) => void;
    environmentsCore({ e1: () => new Promise<LocalValues>((r) => (release = r)), e2: { x: 'prod value' } });
    await mountView();
    await openEnv('Dev');
    await openEnv('Prod');
    await act(async () => release({ host: 'dev value' }));
    await openEnv('Dev');
    expect((screen.getByLabelText('Variable 1 current value') as HTMLInputElement).value).toBe('');
    expect(screen.queryByText('dev value')).toBeNull();
  });
});
