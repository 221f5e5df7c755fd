// Every preference the page keeps, by its local-storage key. Each key has one
// reader here that turns any stored text into a valid value: a text outside
// the allowed words reads as the key's default.

import { readStored, removeStored, writeStored } from './storage';

export const PREF_KEYS = {
  theme: 'quorvane.theme',
  layout: 'quorvane.layout',
  indent: 'quorvane.indent',
  codePanel: 'quorvane.codePanel',
  splitPrefix: 'quorvane.split.',
  activeProjectId: 'quorvane.activeProjectId',
  activeEnvironmentByProject: 'quorvane.activeEnvironmentByProject',
  legacyActiveEnvironmentId: 'quorvane.activeEnvironmentId',
} as const;

export type ThemePreference = 'system' | 'light' | 'dark';
export type Layout = 'stacked' | 'side';
export type Indent = 2 | 4;

export function readTheme(): ThemePreference {
  const text = readStored(PREF_KEYS.theme);
  return text === 'system' || text === 'light' || text === 'dark' ? text : 'dark';
}
export function writeTheme(preference: ThemePreference): void {
  writeStored(PREF_KEYS.theme, preference);
}

export function readLayout(): Layout {
  return readStored(PREF_KEYS.layout) === 'side' ? 'side' : 'stacked';
}
export function writeLayout(layout: Layout): void {
  writeStored(PREF_KEYS.layout, layout);
}

export function readIndent(): Indent {
  return readStored(PREF_KEYS.indent) === '2' ? 2 : 4;
}
export function writeIndent(indent: Indent): void {
  writeStored(PREF_KEYS.indent, String(indent));
}

export function readCodePanelOpen(): boolean {
  return readStored(PREF_KEYS.codePanel) !== 'closed';
}
export function writeCodePanelOpen(open: boolean): void {
  writeStored(PREF_KEYS.codePanel, open ? 'open' : 'closed');
}

export interface PaneLimits {
  defaultSize: number;
  minSize: number;
  maxSize: number;
}

export function clampPaneSize(size: number, limits: PaneLimits): number {
  return Math.min(limits.maxSize, Math.max(limits.minSize, Math.round(size)));
}

// Number() and not parseFloat(): an empty text is 0 (so the minimum) and
// "12px" is no number (so the default).
export function readPaneSize(paneId: string, limits: PaneLimits): number {
  const text = readStored(PREF_KEYS.splitPrefix + paneId);
  if (text === null) return limits.defaultSize;
  const size = Number(text);
  return Number.isFinite(size) ? clampPaneSize(size, limits) : limits.defaultSize;
}
export function writePaneSize(paneId: string, size: number): void {
  writeStored(PREF_KEYS.splitPrefix + paneId, String(size));
}

export function readActiveProjectId(): string | null {
  return readStored(PREF_KEYS.activeProjectId);
}
export function writeActiveProjectId(id: string | null): void {
  if (id === null) removeStored(PREF_KEYS.activeProjectId);
  else writeStored(PREF_KEYS.activeProjectId, id);
}

// Project id to active environment id. Anything but a JSON object counts as
// empty; members whose value is not a string are dropped.
export function readActiveEnvironments(): Record<string, string> {
  const text = readStored(PREF_KEYS.activeEnvironmentByProject);
  if (text === null) return {};
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return {};
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return {};
  const out: Record<string, string> = {};
  for (const [project, environment] of Object.entries(value)) {
    if (typeof environment === 'string') out[project] = environment;
  }
  return out;
}
export function writeActiveEnvironments(byProject: Record<string, string>): void {
  writeStored(PREF_KEYS.activeEnvironmentByProject, JSON.stringify(byProject));
}

// The single active environment id of older versions: read once, then gone.
export function takeLegacyActiveEnvironmentId(): string | null {
  const id = readStored(PREF_KEYS.legacyActiveEnvironmentId);
  if (id !== null) removeStored(PREF_KEYS.legacyActiveEnvironmentId);
  return id;
}
