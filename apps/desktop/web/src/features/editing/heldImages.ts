// A rendered description with its images by address held back: their
// addresses move out of `src` (into `data-held-src`), so that nothing is
// fetched until the user asks. The markup is read in a template, whose
// content loads nothing. Relative addresses stay: they resolve against the
// page's own origin, which fetches nothing from a server.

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
      remote = REMOTE.has(new URL(src, document.baseURI).protocol);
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
