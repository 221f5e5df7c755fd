// Closing tabs asks first whenever unsaved edits would be lost; the store's
// own close never asks. A failing dialog rejects, for the caller to show.
// What the editors still hold of the keys typed is handed over first.

import { activeTab, isDirty, shownTabs, useTabsStore } from '../../state';
import type { Tab } from '../../state';
import { confirmCloseTabs, handOverTyped } from '../../toolkit';

const tabs = useTabsStore;

const allShown = (): Tab[] => [...shownTabs(tabs.getState()), ...tabs.getState().globalTabs];

// True when nothing unsaved is at stake, or the user agreed to lose it.
export async function mayClose(closing: Tab[]): Promise<boolean> {
  const dirty = closing.filter(isDirty).length;
  return dirty === 0 || confirmCloseTabs(dirty);
}

export async function closeTab(key: string): Promise<void> {
  handOverTyped();
  const tab = allShown().find((t) => t.key === key);
  if (tab && (await mayClose([tab]))) tabs.getState().close(key);
}

export async function closeActiveTab(): Promise<void> {
  const tab = activeTab(tabs.getState());
  if (tab) await closeTab(tab.key);
}

export async function closeOtherTabs(key: string): Promise<void> {
  handOverTyped();
  if (await mayClose(allShown().filter((t) => t.key !== key))) tabs.getState().closeOthers(key);
}

export async function closeAllTabs(): Promise<void> {
  handOverTyped();
  if (await mayClose(allShown())) tabs.getState().closeAll();
}

// Every tab in memory with unsaved edits, in every project.
export function dirtyTabCount(): number {
  handOverTyped();
  return tabs.getState().tabs.filter(isDirty).length;
}
