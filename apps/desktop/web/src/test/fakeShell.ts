// A stand-in for the desktop shell in component tests: commands answer from
// a table, shell operations and menus are recorded, events are emitted by
// the test. Installed in place of the bridge for one test at a time.

import type { CommandName } from '../contract';
import { replaceShellPort } from '../platform';
import type { NativeMenuItem, Point, ShellOperation, ShellPort } from '../platform';

// The shell's mark behind the keys typed so far (`window.markKeys`), as
// the page sees it.
export const markTypedKeys = () =>
  window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Unidentified', bubbles: true, cancelable: true }));

// A failing answer: the call rejects with `failure` as the core would.
export class Failure {
  constructor(readonly failure: unknown) {}
}
export const failWith = (failure: unknown) => new Failure(failure);

// A value, a Failure, or a function of the call's arguments giving either
// (or a promise of one, for answers that take their time).
export type Answer = unknown;
// Keyed by the core's command names, so a name the core does not declare
// fails the type check.
export type AnswerTable = Partial<Record<CommandName, Answer>>;

export interface Recorded<Name extends string> {
  name: Name;
  args: object;
}
// A command the page called, as the fake received it.
export type Call = Recorded<CommandName>;
// The answers of the shell's own operations and of setting the app menu.
export type OperationTable = Partial<Record<ShellOperation | 'menu.setApp', Answer>>;

function settle(answer: unknown, args: object): Promise<unknown> {
  const value = typeof answer === 'function' ? (answer as (a: object) => unknown)(args) : answer;
  return Promise.resolve(value).then((v) => (v instanceof Failure ? Promise.reject(v.failure) : v));
}

export interface FakeShell {
  calls: Call[];
  operations: Recorded<ShellOperation>[];
  appMenus: NativeMenuItem[][];
  contextMenus: { items: NativeMenuItem[]; at: Point | undefined }[];
  emit(event: string, payload: unknown): void;
  listenerCount(event: string): number;
  // Runs the entry at a label path of the last application menu.
  pick(...labels: string[]): void;
  uninstall(): void;
}

export function installFakeShell(
  commands: AnswerTable = {},
  operations: OperationTable = {},
): FakeShell {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const fake: Omit<FakeShell, 'uninstall'> = {
    calls: [],
    operations: [],
    appMenus: [],
    contextMenus: [],
    emit(event, payload) {
      for (const handler of [...(listeners.get(event) ?? [])]) handler(payload);
    },
    listenerCount: (event) => listeners.get(event)?.size ?? 0,
    pick(...labels) {
      let items = fake.appMenus[fake.appMenus.length - 1] ?? [];
      for (const [i, label] of labels.entries()) {
        const entry = items.find((item) => 'label' in item && item.label === label);
        if (!entry) throw new Error(`no menu entry ${labels.slice(0, i + 1).join(' > ')}`);
        // As in the real menus, a disabled entry cannot be chosen.
        if ('enabled' in entry && entry.enabled === false) throw new Error(`${labels.slice(0, i + 1).join(' > ')} is disabled`);
        if (entry.type === 'submenu') items = entry.items;
        else if (entry.type === 'item' || entry.type === 'check') return entry.run();
      }
      throw new Error(`${labels.join(' > ')} is a submenu`);
    },
  };
  const port: ShellPort = {
    invoke(command, args) {
      // The page calls through the contract's wrappers, which send only the
      // core's own names.
      const name = command as CommandName;
      fake.calls.push({ name, args });
      if (!(name in commands)) return Promise.reject(`Command ${command} not found`);
      return settle(commands[name], args);
    },
    listen(event, handler) {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(handler);
      return Promise.resolve(() => set.delete(handler));
    },
    operation(name, args) {
      // The mark behind the keys typed so far, as the shell puts it: the
      // tests' keys are all in by the time a press asks for it. Not
      // recorded: every press that reads a field asks for it.
      if (name === 'window.markKeys' && !(name in operations)) {
        queueMicrotask(markTypedKeys);
        return Promise.resolve(null);
      }
      fake.operations.push({ name, args });
      return settle(name in operations ? operations[name] : null, args);
    },
    setAppMenu(items) {
      return settle(operations['menu.setApp'] ?? null, { items }).then((v) => {
        fake.appMenus.push(items);
        return v;
      });
    },
    popupMenu(items, at) {
      fake.contextMenus.push({ items, at });
      return Promise.resolve(null);
    },
  };
  const uninstall = replaceShellPort(port);
  return { ...fake, uninstall };
}

// Runs the entry at a label path of the last context menu shown.
export function pickContextMenu(shell: FakeShell, ...labels: string[]): void {
  let items = shell.contextMenus.at(-1)?.items ?? [];
  for (const [i, label] of labels.entries()) {
    const entry = items.find((item) => 'label' in item && item.label === label);
    if (!entry) throw new Error(`no context menu entry ${labels.slice(0, i + 1).join(' > ')}`);
    if (entry.type === 'submenu') items = entry.items;
    else if (entry.type === 'item' || entry.type === 'check') {
      if (entry.enabled === false) throw new Error(`${labels.join(' > ')} is disabled`);
      return entry.run();
    }
  }
  throw new Error(`${labels.join(' > ')} is a submenu`);
}

// A menu as lines of text, one entry a line, submenus indented, for tables
// of what a menu holds: "Save [CmdOrCtrl+S]", "Export… (off)", "—".
export function menuText(items: NativeMenuItem[], indent = ''): string[] {
  const out: string[] = [];
  for (const item of items) {
    if (item.type === 'separator') out.push(`${indent}—`);
    else if (item.type === 'predefined') out.push(`${indent}<${item.item}>`);
    else {
      const keys = 'accelerator' in item && item.accelerator ? ` [${item.accelerator}]` : '';
      const check = item.type === 'check' ? (item.checked ? ' ✓' : ' ·') : '';
      const off = item.enabled === false ? ' (off)' : '';
      out.push(`${indent}${item.label}${keys}${check}${off}`);
      if (item.type === 'submenu') out.push(...menuText(item.items, `${indent}  `));
    }
  }
  return out;
}
