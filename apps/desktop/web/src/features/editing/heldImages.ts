// A rendered description with its images from other servers held back:
// their addresses move out of `src` (into `data-held-src`), so that the page
// never fetches them; once the user asks, they are drawn apart from the page
// (drawnImages.ts). The markup is read in a template, whose
// content loads nothing. Addresses of the page's own origin stay (relative
// ones resolve there): the window's own scheme fetches from no server.

const REMOTE = new Set(['http:', 'https:']);

export interface HeldImages {
  html: string;
  held: boolean;
}

export function holdRemoteImages(html: string): HeldImages {
  const template = document.createElement('template');
  template.innerHTML = html;
  let held = false;
  for (const image of template.content.querySelectorAll('img[src]')) {
    const src = image.getAttribute('src')!;
    let remote = false;
    try {
      const url = new URL(src, document.baseURI);
      remote = REMOTE.has(url.protocol) && url.origin !== location.origin;
    } catch {
      // Not an address at all: nothing to fetch.
    }
    if (!remote) continue;
    image.removeAttribute('src');
    image.setAttribute('data-held-src', src);
    held = true;
  }
  return held ? { html: template.innerHTML, held } : { html, held };
}
