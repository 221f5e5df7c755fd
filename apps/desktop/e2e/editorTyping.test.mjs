// Keys typed into a code editor belong to it, whatever is pressed next: a
// click on another tab, another section of the request or a tree row
// right after a fast typist's burst leaves every key in the editor's text,
// and in what is sent and saved after; Send and Save clicked at once send
// and store JSON exactly as typed (the editor closes quotes and braces on
// its own); an entry chosen in the menu bar right after typing acts on the
// text as typed; "Copy to clipboard" copies the request as typed. Keys and
// clicks are real ones, through the X server, and some bursts keep the page
// busy from their first key, as a loaded machine does, so that the click
// reaches the page ahead of keys typed before it.

import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { e2e, run, startTestServer, useDisplay } from './harness.mjs';
import { css, invoke } from './requestSteps.mjs';
import { reload, requestItem, seedProject, treeRow } from './steps.mjs';
import { keysOf, typeThenClick, typedKeysIn } from './typingSteps.mjs';
import { waitFor } from './webdriver.mjs';

const display = useDisplay();

let server;
before(async () => {
  server = await startTestServer();
});
after(() => server?.stop());

const id = (n) => `0190f200-0000-7000-8000-0000000000${String(n).padStart(2, '0')}`;
const TYPED = id(1);
const OTHER = id(2);
const TYPED_TAB = '.open-tab-button[aria-label^="POST Typed"]';
const OTHER_TAB = '.open-tab-button[aria-label^="GET Other"]';

// Waits here look often: a try is a few hundred milliseconds, forty of them.
const SOON = { everyMs: 10 };
const received = async () => (await fetch(`${server.url}/_requests`)).json();
const headerOf = (request, name) => request.headers.find(([key]) => key.toLowerCase() === name.toLowerCase())?.[1];

// The one request the server received after the first `count`.
async function sentAfter(count) {
  const all = await waitFor(
    `request ${count + 1} at the server`,
    async () => {
      const now = await received();
      return now.length > count ? now : null;
    },
    SOON,
  );
  assert.equal(all.length, count + 1, 'one request for one click');
  return all[count];
}

// The pre-request script sets the variable a header of the request sends,
// so that what is typed into the script shows in what is sent.
const SCRIPT_HEAD = 'qor.variables.set("typed", "';
const SCRIPT_TAIL = '");';

// Two requests open in their tabs, "Typed" shown: a raw JSON body and the
// script above, both empty of typing.
async function openTyped(app) {
  await app.status();
  const projectId = await seedProject(app, 'Shop', [
    { ...requestItem(OTHER, 'Other'), url: `${server.url}/json?other` },
    {
      ...requestItem(TYPED, 'Typed', 'POST'),
      url: `${server.url}/json?typed`,
      headers: [
        { key: 'X-Typed', value: '{{typed}}', enabled: true, description: '' },
        { key: 'X-Note', value: '', enabled: true, description: '' },
      ],
      body: { mode: 'raw', language: 'json', content: '' },
      scripts: { preRequest: SCRIPT_HEAD + SCRIPT_TAIL, test: '' },
    },
  ]);
  await reload(app);
  await (await treeRow(app, 'GET Other')).click();
  await (await treeRow(app, 'POST Typed')).click();
  await app.session.waitForElement(`${TYPED_TAB}[aria-selected="true"]`);
  return projectId;
}

const section = (app, name) => app.session.clickText('.request-sections [role="tab"]', name);

// The text of the editor labelled `label` as drawn, and the part of it
// before the caret when the editor has the keyboard.
const EDITOR_TEXT = `
  const content = document.querySelector('.cm-content[aria-label="' + arguments[0] + '"]');
  if (!content) return null;
  const text = Array.from(content.querySelectorAll('.cm-line'), (line) => line.textContent).join('\\n');
  const selection = getSelection();
  if (document.activeElement !== content || !selection.focusNode || !content.contains(selection.focusNode)) return { text, beforeCaret: null };
  const range = document.createRange();
  range.setStart(content, 0);
  range.setEnd(selection.focusNode, selection.focusOffset);
  return { text, beforeCaret: range.toString() };`;
const editorText = (app, label) => app.session.execute(EDITOR_TEXT, label);

// The keyboard in the editor, `back` characters before the end of its text.
async function caretNearEnd(app, label, back, env) {
  await app.clickWithMouse(await app.session.waitForElement(`.cm-content[aria-label="${label}"]`));
  await run('xdotool', ['key', 'ctrl+End', ...Array(back).fill('Left')], { env });
  await waitFor(`the caret ${back} before the end of ${label}`, async () => {
    const shown = await editorText(app, label);
    return shown?.beforeCaret !== null && shown.beforeCaret === shown.text.slice(0, shown.text.length - back);
  });
}

// The Typed tab shown, with the section of `editor`.
async function showEditor(app, editor) {
  if (!(await app.session.execute('return document.querySelector(arguments[0])?.getAttribute("aria-selected") === "true";', TYPED_TAB))) {
    await (await app.session.find(TYPED_TAB)).click();
    await app.session.waitForElement(`${TYPED_TAB}[aria-selected="true"]`);
  }
  await section(app, editor.section);
  await app.session.waitForElement(`.cm-content[aria-label="${editor.label}"]`);
}

const EDITORS = [
  { label: 'Raw body', section: 'Body', back: 0 },
  { label: 'Pre-request script', section: 'Pre-request', back: SCRIPT_TAIL.length },
];

// What a click takes the keyboard or the view to, and the state that shows
// the click was taken up.
const TARGETS = [
  { name: 'another tab', element: (app) => app.session.find(OTHER_TAB), shown: `${OTHER_TAB}[aria-selected="true"]` },
  { name: 'the Headers section', element: (app) => app.session.findByText('.request-sections [role="tab"]', 'Headers'), shown: 'table[aria-label="Headers"]' },
  { name: 'a tree row', element: (app) => treeRow(app, 'GET Other'), shown: `${OTHER_TAB}[aria-selected="true"]` },
];

// 18 keys about 9 ms apart, then a real click 0 or 50 ms after the last.
const PAUSES_MS = [0, 50];
const KEY_GAP_MS = 9;

e2e('keys typed into a code editor right before a click on another tab, section or tree row all land in it, and are sent and saved', display, async (app) => {
  const projectId = await openTyped(app);
  const { env } = await app.focusWindow();
  const typed = { 'Raw body': '', 'Pre-request script': '' };
  let n = 0;
  for (const editor of EDITORS) {
    for (const target of TARGETS) {
      for (const pauseMs of PAUSES_MS) {
        await showEditor(app, editor);
        await caretNearEnd(app, editor.label, editor.back, env);
        const text = `${String(n++).padStart(2, '0')} typed Keys here`;
        // Every other burst with the page busy from its first key.
        await typeThenClick(app, keysOf(text), await target.element(app), { delay: KEY_GAP_MS - 1, busyMs: n % 2 === 0 ? 300 : 0, pauseMs });
        await typedKeysIn(app, env);
        await app.session.waitForElement(target.shown);
        typed[editor.label] += text;
        await showEditor(app, editor);
        const shown = await editorText(app, editor.label);
        const expected = editor.back === 0 ? typed[editor.label] : `${SCRIPT_HEAD}${typed[editor.label]}${SCRIPT_TAIL}`;
        assert.equal(shown.text, expected, `${editor.label}, a click on ${target.name} ${pauseMs} ms after the last key: every key in the editor`);
      }
    }
  }
  // Sent, then saved, with every key.
  await showEditor(app, EDITORS[0]);
  await caretNearEnd(app, 'Raw body', 0, env);
  const count = (await received()).length;
  await run('xdotool', ['key', 'ctrl+Return'], { env });
  const sent = await sentAfter(count);
  assert.deepEqual([sent.body, headerOf(sent, 'X-Typed')], [typed['Raw body'], typed['Pre-request script']], 'sent with every key');
  await run('xdotool', ['key', 'ctrl+s'], { env });
  const saved = await waitFor('the request saved', async () => {
    const request = (await invoke(app, 'get_project', { id: projectId })).items[1];
    return request.body.content !== '' ? request : null;
  });
  assert.deepEqual(
    [saved.body.content, saved.scripts.preRequest],
    [typed['Raw body'], `${SCRIPT_HEAD}${typed['Pre-request script']}${SCRIPT_TAIL}`],
    'saved with every key',
  );
});

// The menu bar is the window's own, not the page's: a click on it and a
// choice in the menu reach the page ahead of keys typed just before, and
// the entry then acts once they are in.
const MENU_CHOICES = [
  { path: ['Quorvane', 'Settings…'], shown: 'section[aria-label="Project settings"]' },
  { path: ['File', 'New request'], shown: '.open-tab-button[aria-selected="true"][aria-label^="GET New request"]' },
];

e2e('an entry chosen in the menu bar right after keys typed into the raw body acts once every key is in the body', display, async (app) => {
  const projectId = await openTyped(app);
  const { env } = await app.focusWindow();
  const menu = async (label) => (await app.appMenu()).find((m) => m.label === label);
  let typed = '';
  for (const [i, { path, shown }] of MENU_CHOICES.entries()) {
    await showEditor(app, EDITORS[0]);
    const [bar, label] = path;
    await waitFor(`${path.join(' › ')} on`, async () => (await menu(bar)).items.find((e) => e.label === label).enabled);
    const { x, y, width, height } = (await menu(bar)).at;
    // Down from the menu's top to the entry, past separators and entries that are off.
    const downs = (await menu(bar)).items.filter((e) => !e.separator && e.enabled).findIndex((e) => e.label === label) + 1;
    await caretNearEnd(app, 'Raw body', 0, env);
    const text = `${i} typed before the Menu`;
    // The page is held up from the first key for longer than the keys, the
    // click that opens the menu and the keys that choose in it take, so
    // that the choice reaches it ahead of the keys.
    await typeThenClick(app, keysOf(text), { x: Math.round(x + width / 2), y: Math.round(y + height / 2), env }, {
      delay: KEY_GAP_MS - 1,
      busyMs: 800,
      then: ['key', '--delay', '20', ...Array(downs).fill('Down'), 'Return'],
    });
    typed += text;
    await app.session.waitForElement(shown);
    await typedKeysIn(app, env);
    await showEditor(app, EDITORS[0]);
    assert.equal((await editorText(app, 'Raw body')).text, typed, `${path.join(' › ')} chosen right after the keys: every key in the body`);
  }
  const items = (await invoke(app, 'get_project', { id: projectId })).items;
  assert.deepEqual(items.filter((item) => item.name === 'New request').map((item) => item.url), [''], 'no key went to the new request');
});

// JSON typed into a cleared raw body: the editor closes each quote and
// brace as it is opened and steps over the closing one typed after.
const jsonTyped = (how) => `{"how": "${how}", "text": "a b c d e f g h"}`;
const TRIES = 20;
// The click 0, 30 or 100 ms after the last key; at every other try the
// page is held up from the 50th key event on (of some 65, Shift's among
// them) for longer than the rest and the pause take, so that the click
// reaches the page ahead of them.
const CLICK_PAUSES_MS = [0, 30, 100];
const HELD = { busyAt: 50, busyMs: 200 };

e2e('Send and Save clicked right after JSON is typed into a cleared raw body send and store it exactly as typed', display, async (app) => {
  const projectId = await openTyped(app);
  const { env } = await app.focusWindow();
  await showEditor(app, EDITORS[0]);
  const stored = async () => (await invoke(app, 'get_project', { id: projectId })).items[1].body.content;
  // The places clicked, which stay where they are.
  const editorPoint = await app.screenPoint(await app.session.find('.code-editor .cm-scroller'), { x: 200 });
  const PRESSES = {
    Send: {
      point: await app.screenPoint(await app.session.find('.send-button')),
      before: async () => (await received()).length,
      taken: async (count) => {
        const { body } = await sentAfter(count);
        await waitFor('the send answered', () => app.session.execute("return !document.querySelector('.send-button').disabled;"), SOON);
        return body;
      },
    },
    Save: {
      point: await app.screenPoint(await app.session.findByText('.request-line button', 'Save')),
      before: stored,
      taken: (before) =>
        waitFor(
          'the body saved',
          async () => {
            const now = await stored();
            return now !== before ? now : null;
          },
          SOON,
        ),
    },
  };
  const wrong = [];
  for (const [name, press] of Object.entries(PRESSES)) {
    for (let i = 0; i < TRIES; ++i) {
      await run('xdotool', ['mousemove', String(editorPoint.x), String(editorPoint.y), 'click', '1', 'key', '--delay', '2', 'ctrl+a', 'BackSpace'], { env });
      await waitFor('the body cleared', async () => (await editorText(app, 'Raw body'))?.text === '', SOON);
      const text = jsonTyped(`click ${name} ${i}`);
      const before = await press.before();
      await typeThenClick(app, keysOf(text), press.point, { delay: 2, ...(i % 2 === 0 ? { busyMs: 0 } : HELD), pauseMs: CLICK_PAUSES_MS[i % 3] });
      // The press waits for every key typed before it.
      const taken = await press.taken(before);
      const { text: shown } = await editorText(app, 'Raw body');
      if (taken !== text || shown !== text) wrong.push({ typed: text, [name === 'Send' ? 'sent' : 'saved']: taken, shown });
    }
  }
  assert.deepEqual(wrong, [], 'every try sent or saved, and shows, exactly what was typed');
});

// What the program put on the clipboard: nothing while no one holds it
// (xclip then says the text is not available); any other failure of xclip,
// or its absence, fails at once with its error.
const clipboard = async (app) => {
  try {
    return (await run('xclip', ['-selection', 'clipboard', '-o'], { env: { ...process.env, DISPLAY: app.display } })).stdout;
  } catch (error) {
    if (!/target \S+ not available/.test(error.stderr ?? '')) throw error;
    return '';
  }
};

e2e('Copy to clipboard clicked right after typing into the body or a header value copies the request as typed', display, async (app) => {
  await openTyped(app);
  // The code panel is open at first.
  await app.session.waitForElement('.snippet-panel textarea[aria-label="Snippet"]');
  const { env } = await app.focusWindow();
  const copy = async () => app.session.findByText('.snippet-panel button', 'Copy to clipboard');
  const cases = [
    { section: 'Body', field: '.code-editor .cm-scroller', text: 'copied body one', held: false },
    { section: 'Body', field: '.code-editor .cm-scroller', text: ' and two', held: true },
    { section: 'Headers', field: css('Header 2 value'), text: 'n0te Typed', held: false },
  ];
  let body = '';
  let before = await clipboard(app);
  for (const { section: name, field, text, held } of cases) {
    await section(app, name);
    const point = await app.screenPoint(await app.session.waitForElement(field), { x: 200 });
    await run('xdotool', ['mousemove', String(point.x), String(point.y), 'click', '1', 'key', 'ctrl+End'], { env });
    await waitFor('the keyboard in the field', () => app.session.execute('return document.activeElement?.closest(arguments[0]) !== null;', name === 'Body' ? '.code-editor' : field));
    await typeThenClick(app, keysOf(text), await copy(), { delay: KEY_GAP_MS - 1, busyMs: held ? 300 : 0 });
    const copied = await waitFor('the clipboard written', async () => {
      const now = await clipboard(app);
      return now !== before ? now : null;
    });
    before = copied;
    if (name === 'Body') body += text;
    assert.ok(copied.includes(`--data-raw '${body}'`) && (name === 'Body' || copied.includes(`X-Note: ${text}`)), `the snippet of the request as typed: ${copied}`);
  }
});
