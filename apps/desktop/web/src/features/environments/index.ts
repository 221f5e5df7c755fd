// Environments and variables: the toolbar's selector, the environments
// view, and the tables every variable-carrying document uses.
export { EnvironmentSelector, MANAGE_VALUE } from './EnvironmentSelector';
export type { EnvironmentSelectorProps } from './EnvironmentSelector';
export { EnvironmentsView } from './EnvironmentsView';
export type { EnvironmentsViewProps } from './EnvironmentsView';
export { VariableTable } from './VariableTable';
export type { VariableTableProps } from './VariableTable';
export { SetByScriptsTable } from './SetByScriptsTable';
export type { SetByScriptsTableProps } from './SetByScriptsTable';
export { currentValueOf, setCurrentValue, undeclaredKeys, valuesEdited, withoutEntry } from './currentValues';
export { CHANGED_ELSEWHERE, DELETED_ON_SERVER } from './EnvironmentEditor';
export { EnvironmentStatus } from './EnvironmentStatus';
