// Every component test starts from an empty document, empty storage and
// the page's stores as they are at start. jsdom lacks the modal dialog
// methods: a sheet only needs them to exist.

import { cleanup } from '@testing-library/react';
import { afterEach } from 'vitest';
import { useAccountStore, useEnvironmentsStore, useProjectsStore, useSyncStatusStore, useTabsStore, useWorkspacesStore } from '../state';

if (typeof HTMLDialogElement !== 'undefined' && !HTMLDialogElement.prototype.showModal) {
  HTMLDialogElement.prototype.showModal = function showModal(this: HTMLDialogElement) {
    this.setAttribute('open', '');
  };
  HTMLDialogElement.prototype.close = function close(this: HTMLDialogElement) {
    this.removeAttribute('open');
  };
}

const reset = <T,>(store: { setState(state: T, replace: true): void; getInitialState(): T }) => () =>
  store.setState(store.getInitialState(), true);
const resets = [reset(useProjectsStore), reset(useTabsStore), reset(useAccountStore), reset(useWorkspacesStore), reset(useEnvironmentsStore), reset(useSyncStatusStore)];

afterEach(() => {
  cleanup();
  window.localStorage.clear();
  for (const r of resets) r();
});
