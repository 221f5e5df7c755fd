// The page side of the command channel, injected by the shell at document
// start into the top frame only. User scripts are not subject to the page's
// content security policy, so this runs although inline scripts are refused.
//
// Everything crosses as JSON text in both directions: the web view's object
// conversion reorders keys and loses undefined, NaN, -0 and BigInt values,
// which would change HTTP headers and bodies on their way through.
//
// Replies and events arrive through one ordered path (__QUORVANE_RECEIVE__),
// so a reply's continuation never runs after an event that was sent later.
(function () {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const port = handlers && handlers.quorvane;
  if (!port || window.__QUORVANE__) return;
  // Only the app's own page gets the channel, never a blob or blank
  // document that took the window's place.
  if (['blob:', 'about:', 'data:', 'javascript:', 'file:'].includes(location.protocol)) return;

  // A fresh token per document: the native side drops answers meant for an
  // earlier document of this view, whose call ids start over at 1 as well.
  const token = (() => {
    const bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  })();

  const post = (message) => port.postMessage(JSON.stringify(message));
  let nextId = 1;
  const pending = new Map();
  // Events are held until their first listener subscribes: the page's
  // modules subscribe while they start, after the native side may already
  // have sent them something. Only a few are kept per event.
  const HELD_PER_EVENT = 64;
  const listeners = new Map();
  const held = new Map();
  const everListened = new Set();
  let nextListener = 1;
  // Menu entries call back into the page; only the menus currently shown
  // keep their callbacks (the application menu and one context menu).
  // An entry of the application menu keeps its id for as long as the
  // document lives, found by the labels on the way to it: the page sets the
  // menu again whenever what it shows changes, and a choice made in the
  // menu before reaches the same entry of the menu after.
  let nextMenuItem = 1;
  const menuCallbacks = { app: new Map(), context: new Map() };
  const appMenuIds = new Map();

  const report = (error) => {
    setTimeout(() => {
      throw error;
    });
  };

  function call(kind, name, args) {
    const id = nextId++;
    const message = { t: kind, token, id, name };
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
      const view = args instanceof ArrayBuffer ? new Uint8Array(args) : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
      let binary = '';
      for (const b of view) binary += String.fromCharCode(b);
      message.bytes = btoa(binary);
    } else {
      let text;
      try {
        text = JSON.stringify(args === undefined ? {} : args);
      } catch (error) {
        return Promise.reject(String(error && error.message ? error.message : error));
      }
      message.args = text === undefined ? 'null' : text;
    }
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject, name });
      try {
        post(message);
      } catch (error) {
        pending.delete(id);
        reject(String(error && error.message ? error.message : error));
      }
    });
  }

  function deliverEvent(event, payload) {
    const set = listeners.get(event);
    if (!set || set.size === 0) {
      if (everListened.has(event)) return;
      const queue = held.get(event) || [];
      queue.push(payload);
      if (queue.length > HELD_PER_EVENT) queue.shift();
      held.set(event, queue);
      return;
    }
    for (const [id, handler] of [...set]) {
      try {
        handler({ event, id, payload });
      } catch (error) {
        report(error);
      }
    }
  }

  function receive(header, text) {
    if (header.t === 'reply') {
      if (header.token !== token) return;
      const entry = pending.get(header.id);
      if (!entry) return;
      pending.delete(header.id);
      let value;
      try {
        value = JSON.parse(text);
      } catch (error) {
        entry.reject(`the answer of ${entry.name} is not valid JSON`);
        return;
      }
      (header.ok ? entry.resolve : entry.reject)(value);
    } else if (header.t === 'event') {
      let payload;
      try {
        payload = JSON.parse(text);
      } catch (error) {
        return;
      }
      deliverEvent(header.event, payload);
    } else if (header.t === 'menu') {
      if (header.token !== token) return;
      const run = menuCallbacks.app.get(header.id) || menuCallbacks.context.get(header.id);
      if (!run) return;
      try {
        // Whether keys typed before the choice may still be on their way
        // (an entry chosen with the pointer, not by its shortcut).
        run(header.keysFirst === true);
      } catch (error) {
        report(error);
      }
    }
  }

  function listen(event, handler) {
    if (typeof handler !== 'function') return Promise.reject('a listener must be a function');
    const id = nextListener++;
    let set = listeners.get(event);
    if (!set) listeners.set(event, (set = new Map()));
    set.set(id, handler);
    const unlisten = () => {
      set.delete(id);
    };
    const first = !everListened.has(event);
    everListened.add(event);
    return Promise.resolve().then(() => {
      if (first && held.has(event)) {
        const queue = held.get(event);
        held.delete(event);
        for (const payload of queue) deliverEvent(event, payload);
      }
      return unlisten;
    });
  }

  // Turns the page's menu descriptions into the native form: callbacks stay
  // here under numeric ids, the native menu reports the id when chosen.
  function describe(items, callbacks, ids, path) {
    const seen = new Map();
    return items.map((item) => {
      const type = item.type || 'item';
      const out = { type };
      if (type === 'separator') return out;
      if (type === 'predefined') {
        out.item = item.item;
        if (item.text !== undefined) out.text = item.text;
        return out;
      }
      out.label = String(item.label ?? '');
      // Entries of the same label in one menu (two workspaces of one name)
      // are told apart by their place among those.
      const count = seen.get(out.label) || 0;
      seen.set(out.label, count + 1);
      const key = `${path}\u001f${out.label}\u001e${count}`;
      if (type === 'submenu') {
        out.enabled = item.enabled !== false;
        out.items = describe(item.items || [], callbacks, ids, key);
        return out;
      }
      if (ids) {
        if (!ids.has(key)) ids.set(key, nextMenuItem++);
        out.id = ids.get(key);
      } else {
        out.id = nextMenuItem++;
      }
      if (typeof item.run === 'function') callbacks.set(out.id, item.run);
      if (item.accelerator) out.accelerator = String(item.accelerator);
      out.enabled = item.enabled !== false;
      if (type === 'check') out.checked = Boolean(item.checked);
      return out;
    });
  }

  function setAppMenu(items) {
    const callbacks = new Map();
    const described = describe(items, callbacks, appMenuIds, '');
    return call('shell', 'menu.setApp', { items: described }).then((value) => {
      menuCallbacks.app = callbacks;
      return value;
    });
  }

  function popupMenu(items, position) {
    const callbacks = new Map();
    const described = describe(items, callbacks, null, '');
    menuCallbacks.context = callbacks;
    const args = { items: described };
    if (position) args.position = { x: Number(position.x), y: Number(position.y) };
    return call('shell', 'menu.popup', args);
  }

  Object.defineProperty(window, '__QUORVANE_RECEIVE__', { value: receive });
  Object.defineProperty(window, '__QUORVANE__', {
    value: Object.freeze({
      invoke: (name, args) => call('invoke', String(name), args),
      shell: (operation, args) => call('shell', String(operation), args),
      listen,
      setAppMenu,
      popupMenu,
    }),
  });
  post({ t: 'ready', token, href: location.href });
})();
