// The application menu, built again whenever what it shows changes.

import { dispatchCommand, SEPARATOR } from '../../toolkit';
import type { MenuItem } from '../../toolkit';
import type { ThemePreference } from '../../platform';

export interface AppMenuState {
  theme: ThemePreference;
  setTheme: (preference: ThemePreference) => void;
  toggleSidebar: () => void;
  quit: () => void;
  minimize: () => void;
  toggleMaximize: () => void;
}

const THEMES: [ThemePreference, string][] = [
  ['system', 'System'],
  ['light', 'Light'],
  ['dark', 'Dark'],
];

// The shell runs on Linux: its own Quit entry, the clipboard entries only
// in Edit, and Minimize and Maximize as plain entries in Window.
export function buildAppMenu(state: AppMenuState): MenuItem[] {
  return [
    {
      type: 'submenu',
      label: 'Quorvane',
      items: [
        { type: 'predefined', item: 'About' },
        SEPARATOR,
        { type: 'item', label: 'Quit Quorvane', accelerator: 'CmdOrCtrl+Q', run: state.quit },
      ],
    },
    {
      type: 'submenu',
      label: 'Edit',
      items: [
        { type: 'predefined', item: 'Cut' },
        { type: 'predefined', item: 'Copy' },
        { type: 'predefined', item: 'Paste' },
        { type: 'predefined', item: 'SelectAll' },
      ],
    },
    {
      type: 'submenu',
      label: 'View',
      items: [
        {
          type: 'submenu',
          label: 'Theme',
          items: THEMES.map(([preference, label]) => ({
            type: 'check' as const,
            label,
            checked: state.theme === preference,
            run: () => state.setTheme(preference),
          })),
        },
        SEPARATOR,
        { type: 'item', label: 'Toggle sidebar', accelerator: 'CmdOrCtrl+Backslash', run: state.toggleSidebar },
      ],
    },
    {
      type: 'submenu',
      label: 'Request',
      items: [{ type: 'item', label: 'Send', accelerator: 'CmdOrCtrl+Enter', run: () => dispatchCommand('send') }],
    },
    {
      type: 'submenu',
      label: 'Window',
      items: [
        { type: 'item', label: 'Minimize', accelerator: 'CmdOrCtrl+M', run: state.minimize },
        { type: 'item', label: 'Maximize', run: state.toggleMaximize },
      ],
    },
  ];
}
