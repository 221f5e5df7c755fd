// A small WebDriver client over fetch: what the end-to-end tests use of the
// protocol, and nothing else.

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

export class WebDriverError extends Error {
  constructor(method, path, status, value) {
    super(`${method} ${path}: ${status} ${value?.error ?? ''}: ${value?.message ?? JSON.stringify(value)}`);
    this.error = value?.error;
  }
}

async function request(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  const value = text ? JSON.parse(text).value : null;
  if (!response.ok) throw new WebDriverError(method, path, response.status, value);
  return value;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// What a probe may meet while the page is still changing: the element is
// not there yet, or it was drawn anew between being found and being used
// (the driver also reports that for an element a script returns).
const RETRIED = new Set(['no such element', 'stale element reference']);

// Waits until `probe` yields something other than undefined/null/false,
// retrying on the errors above; a timeout names what it waited for. The
// limit only ends a wait that would never end: the suite runs beside other
// work on every core, where a state can take many times its usual while.
export async function waitFor(what, probe, { timeoutMs = 60000, everyMs = 50 } = {}) {
  const end = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined && value !== null && value !== false) return value;
      last = value;
    } catch (error) {
      if (!(error instanceof WebDriverError) || !RETRIED.has(error.error)) throw error;
      last = error.message;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what} (last: ${JSON.stringify(last)})`);
    await sleep(everyMs);
  }
}

export class Element {
  constructor(session, id) {
    this.session = session;
    this.id = id;
  }
  get path() {
    return `/element/${this.id}`;
  }
  // As an argument of execute: the page gets the element itself.
  toJSON() {
    return { [ELEMENT]: this.id };
  }
  click() {
    return this.session.call('POST', `${this.path}/click`, {});
  }
  type(text) {
    return this.session.call('POST', `${this.path}/value`, { text });
  }
  text() {
    return this.session.call('GET', `${this.path}/text`);
  }
  attribute(name) {
    return this.session.call('GET', `${this.path}/attribute/${encodeURIComponent(name)}`);
  }
  css(property) {
    return this.session.call('GET', `${this.path}/css/${encodeURIComponent(property)}`);
  }
  rect() {
    return this.session.call('GET', `${this.path}/rect`);
  }
}

export class Session {
  constructor(base, id, capabilities) {
    this.base = base;
    this.id = id;
    this.capabilities = capabilities;
  }

  static async create(base, capabilities) {
    const value = await request(base, 'POST', '/session', { capabilities: { alwaysMatch: capabilities } });
    return new Session(base, value.sessionId, value.capabilities);
  }

  call(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  delete() {
    return request(this.base, 'DELETE', `/session/${this.id}`);
  }

  navigate(url) {
    return this.call('POST', '/url', { url });
  }

  async find(css) {
    const value = await this.call('POST', '/element', { using: 'css selector', value: css });
    return new Element(this, value[ELEMENT]);
  }

  // The element once it exists: the page renders after navigation returns.
  waitForElement(css, options) {
    return waitFor(`element ${css}`, () => this.find(css), options);
  }

  // The first element matching `css` whose text, trimmed, is `text`; null
  // while there is none.
  async findByText(css, text) {
    const value = await this.call('POST', '/execute/sync', {
      script: 'return Array.from(document.querySelectorAll(arguments[0])).find((e) => e.textContent.trim() === arguments[1]) ?? null;',
      args: [css, text],
    });
    return value ? new Element(this, value[ELEMENT]) : null;
  }

  waitForText(css, text, options) {
    return waitFor(`${css} reading ${JSON.stringify(text)}`, () => this.findByText(css, text), options);
  }

  // Clicks the element waitForText finds; found again when the page drew it
  // anew before the click reached it.
  clickText(css, text, options) {
    return waitFor(
      `${css} reading ${JSON.stringify(text)} to click`,
      async () => {
        const element = await this.findByText(css, text);
        if (!element) return null;
        await element.click();
        return true;
      },
      options,
    );
  }

  // Runs a function body in the page. Results come back as JSON text:
  // WebDriver does not keep the key order of objects.
  async execute(body, ...args) {
    const text = await this.call('POST', '/execute/sync', {
      script: `return JSON.stringify((() => { ${body} })(...arguments));`,
      args,
    });
    return text === undefined ? undefined : JSON.parse(text);
  }

  // As execute, for a body that awaits; it is the body of an async function.
  async executeAsync(body, ...args) {
    const text = await this.call('POST', '/execute/async', {
      script: `const done = arguments[arguments.length - 1];
        (async (...args) => { ${body} })(...Array.prototype.slice.call(arguments, 0, -1)).then(
          (value) => done(JSON.stringify({ value })),
          (error) => done(JSON.stringify({ error: error && error.message !== undefined ? error.message : error })));`,
      args,
    });
    const outcome = JSON.parse(text);
    if ('error' in outcome) throw new Error(`page: ${typeof outcome.error === 'string' ? outcome.error : JSON.stringify(outcome.error)}`);
    return outcome.value;
  }

  // Key actions for the keyboard: `keys` are WebDriver key values
  // ('\uE009' is Control, '\uE007' Enter).
  keys(...sequence) {
    const actions = [];
    for (const key of sequence) actions.push({ type: 'keyDown', value: key });
    for (const key of [...sequence].reverse()) actions.push({ type: 'keyUp', value: key });
    return this.call('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  title() {
    return this.call('GET', '/title');
  }

  windowRect() {
    return this.call('GET', '/window/rect');
  }

  setWindowRect(rect) {
    return this.call('POST', '/window/rect', rect);
  }
}

export const Keys = { Control: '\uE009', Enter: '\uE007', Shift: '\uE008', F2: '\uE032', F10: '\uE03A' };
