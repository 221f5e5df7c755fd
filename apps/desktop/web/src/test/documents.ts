// Small documents for tests, written as shapes: a folder is [name, ...items]
// and a request is its name. Ids are the names, so shapes read back the
// same way with `shapeOf`.

import type { Item, Project } from '../model';

export type Shape = string | [string, ...Shape[]];

export function requestNamed(name: string, id = name, method = 'GET'): Extract<Item, { type: 'request' }> {
  return {
    type: 'request',
    id,
    name,
    description: '',
    method,
    url: '',
    headers: [],
    body: { mode: 'none' },
    auth: { type: 'inherit' },
    scripts: { preRequest: '', test: '' },
    examples: [],
    tlsVerification: 'inherit',
  };
}

export function folderNamed(name: string, items: Item[] = [], id = name): Extract<Item, { type: 'folder' }> {
  return { type: 'folder', id, name, description: '', auth: { type: 'inherit' }, scripts: { preRequest: '', test: '' }, items };
}

export function itemOf(shape: Shape): Item {
  if (typeof shape === 'string') return requestNamed(shape);
  const [name, ...children] = shape;
  return folderNamed(name, children.map(itemOf));
}

export function projectOf(shapes: Shape[], id = 'p1', name = 'Shop'): Project {
  return {
    id,
    name,
    description: '',
    variables: [],
    auth: { type: 'inherit' },
    scripts: { preRequest: '', test: '' },
    items: shapes.map(itemOf),
  };
}

// "Auth[Login Logout] Health": folders with their items in brackets.
export function shapeOf(container: { items: Item[] }): string {
  return container.items.map((item) => (item.type === 'folder' ? `${item.name}[${shapeOf(item)}]` : item.name)).join(' ');
}
