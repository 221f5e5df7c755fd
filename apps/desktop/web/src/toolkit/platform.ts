// The platform the page runs on, classified once from the user agent and
// kept on the document root, where the stylesheet reads it too.

export type Platform = 'mac' | 'windows' | 'linux';

export function classifyUserAgent(userAgent: string): Platform {
  const ua = userAgent.toLowerCase();
  if (ua.includes('macintosh') || ua.includes('mac os x')) return 'mac';
  if (ua.includes('windows')) return 'windows';
  return 'linux';
}

export function detectPlatform(root: HTMLElement = document.documentElement, userAgent = navigator.userAgent): Platform {
  const platform = classifyUserAgent(userAgent);
  root.setAttribute('data-platform', platform);
  if (platform === 'mac') root.setAttribute('data-vibrancy', 'on');
  return platform;
}

export function currentPlatform(): Platform {
  const value = document.documentElement.getAttribute('data-platform');
  return value === 'mac' || value === 'windows' ? value : 'linux';
}

// A label by platform, such as the send shortcut "⌘↵" or "Ctrl+Enter".
export function platformText(macText: string, otherText: string): string {
  return currentPlatform() === 'mac' ? macText : otherText;
}
