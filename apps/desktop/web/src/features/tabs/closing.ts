// Closing tabs asks first whenever unsaved edits would be lost; the store's
// own close never asks. A failing dialog rejects, for the caller to show.
// Every close starts from a press (the tab's ×, a menu's entry, its
// shortcut), which has passed the barrier (see afterTyping): the keys typed
// before it are in the tabs' edits, and count.

import { activeTab, isDirty, shownTabs, useTabsStore } from '../../state';
import type { Tab } from '../../state';
import { confirmCloseTabs } from '../../toolkit';

const tabs = useTabsStore;

const allShown = (): Tab[] => [...shownTabs(tabs.getState()), ...tabs.getState().globalTabs];

// True when nothing unsaved is at stake, or the user agreed to lose it.
export async function mayClose(closing: Tab[]): Promise<boolean> {
  const dirty = closing.filter(isDirty).length;
  return dirty === 0 || confirmCloseTabs(dirty);
}

export async function closeTab(key: string): Promise<void> {
  const tab = allShown().find((t) => t.key === key);
  if (tab && (await mayClose([tab]))) tabs.getState().close(key);
}

export async function closeActiveTab(): Promise<void> {
  const tab = activeTab(tabs.getState());
  if (tab) await closeTab(tab.key);
}

export async function closeOtherTabs(key: string): Promise<void> {
  if (await mayClose(allShown().filter((t) => t.key !== key))) tabs.getState().closeOthers(key);
}

export async function closeAllTabs(): Promise<void> {
  if (await mayClose(allShown())) tabs.getState().closeAll();
}

// Every tab in memory with unsaved edits, in every project.
export function dirtyTabCount(): number {
  return tabs.getState().tabs.filter(isDirty).length;
}
