import { IconButton, MoonIcon, SunIcon } from '../../toolkit';
import { useEffectiveTheme, useThemeStore } from '../../state';

// Offers the other theme of the one in effect; never goes back to "system".
export function ThemeToggle() {
  const dark = useEffectiveTheme() === 'dark';
  const setPreference = useThemeStore((s) => s.setPreference);
  const label = dark ? 'Switch to light theme' : 'Switch to dark theme';
  return (
    <IconButton label={label} onClick={() => setPreference(dark ? 'light' : 'dark')}>
      {dark ? <SunIcon /> : <MoonIcon />}
    </IconButton>
  );
}
