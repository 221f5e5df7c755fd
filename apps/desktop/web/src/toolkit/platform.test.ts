import { describe, expect, it } from 'vitest';
import { classifyUserAgent, currentPlatform, detectPlatform, platformText } from './platform';

describe('platform', () => {
  it.each([
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15', 'mac'],
    ['something MAC OS X something', 'mac'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Edg/120', 'windows'],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15', 'linux'],
    ['', 'linux'],
  ])('%s is %s', (ua, expected) => {
    expect(classifyUserAgent(ua)).toBe(expected);
  });

  it('writes the platform to the root, vibrancy only on mac, and picks labels by it', () => {
    const root = document.documentElement;
    detectPlatform(root, 'Mozilla/5.0 (X11; Linux x86_64)');
    expect([root.getAttribute('data-platform'), root.getAttribute('data-vibrancy')]).toEqual(['linux', null]);
    expect(platformText('⌘↵', 'Ctrl+Enter')).toBe('Ctrl+Enter');
    detectPlatform(root, 'Macintosh');
    expect([currentPlatform(), root.getAttribute('data-vibrancy')]).toEqual(['mac', 'on']);
    expect(platformText('⌘↵', 'Ctrl+Enter')).toBe('⌘↵');
    root.setAttribute('data-platform', 'beos');
    expect(currentPlatform()).toBe('linux');
  });
});
