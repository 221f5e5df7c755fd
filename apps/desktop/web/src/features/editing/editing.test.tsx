import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { failWith, installFakeShell } from '../../test/fakeShell';
import type { Call, FakeShell } from '../../test/fakeShell';
import type { Auth, KeyValue } from '../../model';
import { afterTyping, COMMAND_EVENT } from '../../toolkit';
import { EditorView, ViewPlugin } from '@codemirror/view';
import { EditorSelection, StateEffect } from '@codemirror/state';
import { undo } from '@codemirror/commands';
import { syntaxTreeAvailable } from '@codemirror/language';
import { AuthEditor, CodeEditor, HAND_ON_MS, KeyValueTable, LineEditor, loadCodeEditor, MarkdownEditor, OpenDocsButton, PREVIEW_CUT_NOTE, PREVIEW_SOURCE_MOST, RENDER_DELAY_MS, TabStrip } from '.';
import { stubBoxSize } from '../../test/boxSize';
import { fittedSize } from './drawnImages';
import { holdRemoteImages } from './heldImages';
import { sidewaysSteps } from './sidewaysSteps';

// What a press behind the keys makes the editors do: hand their text over.
const handOver = () => afterTyping(() => {}, false);

let shell: FakeShell | undefined;
afterEach(() => {
  shell?.uninstall();
  shell = undefined;
  vi.useRealTimers();
});

describe('the tab strip', () => {
  function Strip({ start }: { start: string }) {
    const [selected, setSelected] = useState(start);
    const tabs = ['a', 'b', 'c', 'd', 'e'].map((id) => ({ id, label: id.toUpperCase(), ...(id === 'c' ? { className: 'special' } : {}) }));
    return (
      <TabStrip label="Sections" tabs={tabs} selected={selected} onSelect={setSelected} aside={<span>aside</span>}>
        panel {selected}
      </TabStrip>
    );
  }

  it('moves with the arrow keys around the ends, Home and End, and focuses the new tab', () => {
    render(<Strip start="e" />);
    const list = screen.getByRole('tablist', { name: 'Sections' });
    const cases: [string, string][] = [
      ['ArrowRight', 'A'],
      ['ArrowLeft', 'E'],
      ['ArrowLeft', 'D'],
      ['Home', 'A'],
      ['End', 'E'],
    ];
    for (const [key, expected] of cases) {
      const event = fireEvent.keyDown(list, { key });
      const selected = screen.getByRole('tab', { selected: true });
      expect([key, selected.textContent, document.activeElement === selected, event]).toEqual([key, expected, true, false]);
      expect(selected.tabIndex).toBe(0);
    }
    expect(fireEvent.keyDown(list, { key: 'x' })).toBe(true);
    const panel = screen.getByRole('tabpanel');
    expect(panel.textContent).toBe('panel e');
    expect(panel.getAttribute('aria-labelledby')).toBe(screen.getByRole('tab', { name: 'E' }).id);
    expect(screen.getByRole('tab', { name: 'C' }).className).toBe('special');
    expect(screen.getByRole('tab', { name: 'A' }).getAttribute('aria-controls')).toBe(panel.id);
    expect(screen.getByRole('tab', { name: 'A' }).tabIndex).toBe(-1);
  });

  it('gives each strip its own ids', () => {
    render(
      <>
        <Strip start="a" />
        <Strip start="a" />
      </>,
    );
    const [first, second] = screen.getAllByRole('tab', { name: 'A' });
    expect(first!.id).not.toBe(second!.id);
    expect(first!.id.endsWith('-tab-a')).toBe(true);
  });
});

describe('the key-value table', () => {
  const row = (over: Partial<KeyValue>): KeyValue => ({ key: 'k', value: 'v', enabled: true, description: 'kept', ...over });

  function Table({ initial, chooseFile, readOnly }: { initial: KeyValue[]; chooseFile?: () => Promise<string | null>; readOnly?: boolean }) {
    const [rows, setRows] = useState(initial);
    return (
      <>
        <KeyValueTable label="Field" rows={rows} onChange={setRows} readOnly={readOnly} {...(chooseFile ? { chooseFile } : {})} />
        <output data-testid="rows">{JSON.stringify(rows)}</output>
      </>
    );
  }
  const rows = () => JSON.parse(screen.getByTestId('rows').textContent!) as KeyValue[];

  it('shows file rows by base name and keeps every field it does not show', async () => {
    const chooseFile = vi.fn<() => Promise<string | null>>().mockResolvedValueOnce(null).mockResolvedValueOnce('/home/u/new.bin');
    render(<Table initial={[row({ type: 'file', src: 'C:\\data\\photo.png' }), row({ key: 'b', type: 'file' })]} chooseFile={chooseFile} />);
    expect(screen.getByRole('table', { name: 'Fields' })).toBeTruthy();
    expect(screen.getAllByRole('columnheader').map((h) => h.textContent)).toEqual(['On', 'Key', 'Type', 'Value', '']);
    expect(screen.getByText('photo.png').getAttribute('title')).toBe('C:\\data\\photo.png');
    expect(screen.getByText('No file')).toBeTruthy();

    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Choose file for field 2' })));
    expect(rows()[1]!.src).toBeUndefined();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Choose file for field 2' })));
    expect(rows()[1]).toEqual(row({ key: 'b', type: 'file', src: '/home/u/new.bin' }));

    fireEvent.change(screen.getByRole('combobox', { name: 'Field 1 type' }), { target: { value: 'text' } });
    expect((screen.getByRole('textbox', { name: 'Field 1 value' }) as HTMLInputElement).value).toBe('v');
    expect(rows()[0]).toEqual(row({ type: 'text', src: 'C:\\data\\photo.png' }));

    fireEvent.change(screen.getByRole('textbox', { name: 'Field 1 key' }), { target: { value: 'name' } });
    fireEvent.click(screen.getByRole('checkbox', { name: 'Field 1 enabled' }));
    expect(rows()[0]).toEqual(row({ key: 'name', enabled: false, type: 'text', src: 'C:\\data\\photo.png' }));

    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Remove field 1' })));
    fireEvent.click(screen.getByRole('button', { name: 'Add field' }));
    expect(rows()).toEqual([row({ key: 'b', type: 'file', src: '/home/u/new.bin' }), { key: '', value: '', enabled: true, description: '' }]);
    expect(document.activeElement).toBe(screen.getByRole('textbox', { name: 'Field 2 key' }));
  });

  it('without a file picker has no Type column and file rows edit as text', () => {
    render(<Table initial={[row({ type: 'file', src: '/a' })]} />);
    expect(screen.queryByRole('columnheader', { name: 'Type' })).toBeNull();
    expect((screen.getByRole('textbox', { name: 'Field 1 value' }) as HTMLInputElement).value).toBe('v');
  });

  it('of 10,000 rows (an imported request) draws those in view, the focused row and its neighbours, and the last, where a row added takes the focus', () => {
    const many = Array.from({ length: 10000 }, (_, i) => row({ key: `k${i}` }));
    const { container } = render(<Table initial={many} />);
    const table = screen.getByRole('table', { name: 'Fields' });
    const drawn = () => [...container.querySelectorAll('tbody > tr[aria-rowindex]')].map((tr) => Number(tr.getAttribute('aria-rowindex')) - 1);
    expect(table.getAttribute('aria-rowcount')).toBe('10001');
    // Unmeasured, the box counts as 800 px high: 25 rows and 30 after.
    expect(drawn()).toEqual([...Array.from({ length: 55 }, (_, i) => i + 1), 10000]);
    // Tab from the last drawn row goes on into the next one.
    act(() => (screen.getByRole('textbox', { name: 'Field 55 value' }) as HTMLInputElement).focus());
    expect(drawn().slice(-2)).toEqual([56, 10000]);
    act(() => (screen.getByRole('textbox', { name: 'Field 10000 key' }) as HTMLInputElement).focus());
    expect(drawn().slice(-3)).toEqual([55, 9999, 10000]);
    fireEvent.click(screen.getByRole('button', { name: 'Add field' }));
    expect(document.activeElement).toBe(screen.getByRole('textbox', { name: 'Field 10001 key' }));
    expect(rows()).toHaveLength(10001);
  });

  it('read-only, changes nothing', () => {
    render(<Table initial={[row({})]} readOnly chooseFile={async () => null} />);
    const controls: [string, string][] = [
      ['checkbox', 'Field 1 enabled'],
      ['combobox', 'Field 1 type'],
      ['button', 'Remove field 1'],
      ['button', 'Add field'],
    ];
    for (const [role, name] of controls) expect([name, (screen.getByRole(role, { name }) as HTMLInputElement).disabled]).toEqual([name, true]);
    expect((screen.getByRole('textbox', { name: 'Field 1 key' }) as HTMLInputElement).readOnly).toBe(true);
  });
});

describe('the auth editor', () => {
  function Editor({ initial, allowInherit }: { initial: Auth; allowInherit: boolean }) {
    const [auth, setAuth] = useState(initial);
    return (
      <>
        <AuthEditor auth={auth} onChange={setAuth} allowInherit={allowInherit} />
        <output data-testid="auth">{JSON.stringify(auth)}</output>
      </>
    );
  }
  const auth = () => JSON.parse(screen.getByTestId('auth').textContent!) as Auth;
  const type = () => screen.getByRole('combobox', { name: 'Auth type' }) as HTMLSelectElement;

  it('shows a stored inherit as No auth where inheriting is not offered, until a type is picked', () => {
    render(<Editor initial={{ type: 'inherit' }} allowInherit={false} />);
    expect(type().value).toBe('noAuth');
    expect(Array.from(type().options).map((o) => o.text)).toEqual(['No auth', 'Bearer token', 'Basic auth', 'API key']);
    expect(auth()).toEqual({ type: 'inherit' });
    expect(screen.queryByText('Uses the auth of the parent folder or project.')).toBeNull();
  });

  it('starts every type empty and edits one field at a time', () => {
    render(<Editor initial={{ type: 'bearer', token: 'secret' }} allowInherit />);
    fireEvent.change(type(), { target: { value: 'basic' } });
    expect(auth()).toEqual({ type: 'basic', username: '', password: '' });
    expect((screen.getByLabelText('Password') as HTMLInputElement).type).toBe('password');
    fireEvent.change(screen.getByLabelText('Username'), { target: { value: 'ann' } });
    expect(auth()).toEqual({ type: 'basic', username: 'ann', password: '' });
    fireEvent.change(type(), { target: { value: 'apiKey' } });
    fireEvent.change(screen.getByRole('combobox', { name: 'Add to' }), { target: { value: 'query' } });
    expect(auth()).toEqual({ type: 'apiKey', key: '', value: '', location: 'query' });
    fireEvent.change(type(), { target: { value: 'inherit' } });
    expect(screen.getByText('Uses the auth of the parent folder or project.')).toBeTruthy();
  });
});

describe('the Markdown editor', () => {
  function Editor({ initial, readOnly }: { initial: string; readOnly?: boolean }) {
    const [text, setText] = useState(initial);
    return <MarkdownEditor label="Request description" value={text} onChange={setText} readOnly={readOnly} />;
  }
  const renders = () => shell!.calls.filter((c) => c.name === 'render_markdown').map((c) => (c.args as { source: string }).source);
  const wait = (ms: number) => act(async () => vi.advanceTimersByTimeAsync(ms));

  it('renders only while the preview shows, after typing pauses, and keeps the newest answer', async () => {
    vi.useFakeTimers();
    const answers: ((html: string) => void)[] = [];
    shell = installFakeShell({ render_markdown: () => new Promise<string>((resolve) => answers.push(resolve)) });
    render(<Editor initial="# One" />);
    fireEvent.change(screen.getByRole('textbox', { name: 'Request description' }), { target: { value: '# Two' } });
    await wait(1000);
    expect(renders()).toEqual([]);

    fireEvent.click(screen.getByRole('tab', { name: 'Preview' }));
    await wait(RENDER_DELAY_MS - 1);
    expect(renders()).toEqual([]);
    await wait(1);
    expect(renders()).toEqual(['# Two']);

    // A second call overtakes the first: the first answer is dropped.
    fireEvent.click(screen.getByRole('tab', { name: 'Edit' }));
    fireEvent.change(screen.getByRole('textbox', { name: 'Request description' }), { target: { value: '# Three' } });
    fireEvent.click(screen.getByRole('tab', { name: 'Preview' }));
    await wait(RENDER_DELAY_MS);
    expect(renders()).toEqual(['# Two', '# Three']);
    await act(async () => answers[1]!('<h1>Three</h1>'));
    await act(async () => answers[0]!('<h1>Two</h1>'));
    expect(document.querySelector('.md-rendered')!.innerHTML).toBe('<h1>Three</h1>');
  });

  it('shows a blank text as not written without rendering, and a failure as an alert', async () => {
    vi.useFakeTimers();
    shell = installFakeShell({ render_markdown: failWith({ code: 'internal', message: 'no renderer' }) });
    const { unmount } = render(<Editor initial={'  \n'} readOnly />);
    await wait(RENDER_DELAY_MS * 2);
    expect(screen.getByText('Nothing written yet.').className).toBe('md-muted');
    expect(screen.queryByRole('tablist')).toBeNull();
    expect(renders()).toEqual([]);
    unmount();
    render(<Editor initial="x" readOnly />);
    await wait(RENDER_DELAY_MS);
    expect(screen.getByRole('alert').textContent).toBe('no renderer');
  });

  it('previews a description past its bound by its first lines, saying so, and a shorter one whole', async () => {
    vi.useFakeTimers();
    shell = installFakeShell({ render_markdown: ({ source }: { source: string }) => `<p>${source.length}</p>` });
    const line = 'l'.repeat(40_000);
    const long = [line, line, line].join('\n');
    const { unmount } = render(<Editor initial={long} readOnly />);
    await wait(RENDER_DELAY_MS);
    expect(renders()).toEqual([`${line}\n${line}`]);
    expect(screen.getByText(PREVIEW_CUT_NOTE)).toBeTruthy();
    unmount();
    const whole = 'w'.repeat(PREVIEW_SOURCE_MOST);
    render(<Editor initial={whole} readOnly />);
    await wait(RENDER_DELAY_MS);
    expect(renders().at(-1)).toBe(whole);
    expect(screen.queryByText(PREVIEW_CUT_NOTE)).toBeNull();
  });

  it('opens absolute http, https and mailto links in the browser and nothing else', async () => {
    vi.useFakeTimers();
    const links = ['https://a.test/x', 'mailto:me@a.test', 'ftp://a.test/f', '/relative', 'http://b.test'];
    shell = installFakeShell({
      render_markdown: links.map((href) => `<a href="${href}"><em>${href}</em></a>`).join(' '),
      open_external: null,
    });
    render(<Editor initial="links" readOnly />);
    await wait(RENDER_DELAY_MS);
    for (const href of links) {
      const clicked = fireEvent.click(screen.getByText(href));
      expect([href, clicked]).toEqual([href, false]);
    }
    expect(shell.calls.filter((c) => c.name === 'open_external').map((c) => c.args)).toEqual([
      { url: 'https://a.test/x' },
      { url: 'mailto:me@a.test' },
      { url: 'http://b.test' },
    ]);
  });

  it('holds images by address back, and only those', () => {
    const cases: [string, string, boolean][] = [
      ['<p><img src="https://a.test/x.png" alt="x"></p>', '<p><img alt="x" data-held-src="https://a.test/x.png"></p>', true],
      ['<img src="HTTP://a.test/x.png">', '<img data-held-src="HTTP://a.test/x.png">', true],
      // The page's own origin is no other server.
      ['<img src="x.png"><img src="/y.png">', '<img src="x.png"><img src="/y.png">', false],
      ['<img src="#"><img src=""><a href="https://a.test/">link</a>', '<img src="#"><img src=""><a href="https://a.test/">link</a>', false],
      ['<p>no images</p>', '<p>no images</p>', false],
    ];
    for (const [html, held, any] of cases) expect([html, holdRemoteImages(html)]).toEqual([html, { html: held, held: any }]);
  });

  // The shell's drawings: each open gets the next id; a draw answers a
  // picture of the size asked for with the natural size `sizes` gives for
  // the address, or the failure `fails` gives.
  function drawings(sizes: Record<string, [number, number] | null>, fails: (src: string) => unknown = () => undefined) {
    let opened = 0;
    const documents = new Map<number, string>();
    return {
      'preview.open': ({ html }: { html: string }) => {
        documents.set(++opened, /src="([^"]*)"/.exec(html)![1]!);
        return { id: opened };
      },
      'preview.draw': ({ id, width, height }: { id: number; width: number; height: number }) => {
        const src = documents.get(id)!;
        const failure = fails(src);
        if (failure !== undefined) return failWith(failure);
        return { picture: `/.preview/${id}-${width}.bmp`, x: 0, y: 0, width, height, documentWidth: width, documentHeight: height, imagesHeld: false, image: sizes[src] ?? null };
      },
    };
  }
  const drawnOps = () => shell!.operations.map((o) => [o.name, o.name === 'preview.open' ? { ...o.args, html: /src="([^"]*)"/.exec((o.args as { html: string }).html)![1] } : o.args]);
  const images = () => Array.from(document.querySelectorAll('.md-rendered img'), (i) => [i.getAttribute('src'), i.getAttribute('width'), i.getAttribute('height')]);

  it('shows images by address once the user asks, drawn apart from the page, for as long as it shows the description', async () => {
    vi.useFakeTimers();
    const unstub = stubBoxSize(150, 40);
    try {
      const image = '<p>Logo <img src="https://a.test/logo.png" alt="logo"></p>';
      const answers = [image, `${image}<p>more</p>`, '<p>plain</p>'];
      shell = installFakeShell({ render_markdown: () => answers.shift() }, drawings({ 'https://a.test/logo.png': [300, 200] }));
      render(<Editor initial="one" />);
      fireEvent.click(screen.getByRole('tab', { name: 'Preview' }));
      await wait(RENDER_DELAY_MS);
      expect([screen.getByText('Images from other servers are not shown.').className, images()]).toEqual(['hint', [[null, null, null]]]);
      await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Show images' })));
      // One row as wide as the description, for its size, then at the size
      // it takes there; the page itself never asks for the address.
      expect([screen.queryByText('Images from other servers are not shown.'), images()]).toEqual([null, [['/.preview/1-150.bmp', '150', '100']]]);
      expect(drawnOps()).toEqual([
        ['preview.open', { html: 'https://a.test/logo.png', remoteImages: true, lane: 'descriptions' }],
        ['preview.draw', { id: 1, width: 150, height: 1, x: 0, y: 0 }],
        ['preview.draw', { id: 1, width: 150, height: 100, x: 0, y: 0 }],
        ['preview.close', { id: 1 }],
      ]);
      // Edited, the description keeps its images shown: drawn again for the
      // preview shown anew, and for the new text.
      fireEvent.click(screen.getByRole('tab', { name: 'Edit' }));
      fireEvent.change(screen.getByRole('textbox', { name: 'Request description' }), { target: { value: 'two' } });
      fireEvent.click(screen.getByRole('tab', { name: 'Preview' }));
      await wait(RENDER_DELAY_MS);
      expect([screen.queryByRole('button', { name: 'Show images' }), images()]).toEqual([null, [['/.preview/3-150.bmp', '150', '100']]]);
    } finally {
      unstub();
    }
  });

  it('says in its place that an image’s drawing process stopped, and draws the next one anew; one that did not load stays as it was', async () => {
    const html = ['https://a.test/bomb.svg', 'https://a.test/gone.png', 'https://a.test/icon.png'].map((src) => `<img src="${src}" alt="a">`).join(' ');
    shell = installFakeShell(
      { render_markdown: () => html },
      drawings({ 'https://a.test/bomb.svg': [400, 300], 'https://a.test/icon.png': [16, 16] }, (src) => (src.endsWith('bomb.svg') ? 'the process drawing the document stopped' : undefined)),
    );
    vi.useFakeTimers();
    render(<Editor initial="images" readOnly />);
    await wait(RENDER_DELAY_MS);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Show images' })));
    const rendered = document.querySelector('.md-rendered')!;
    expect([rendered.querySelector('.drawing-stopped')?.textContent, images()]).toEqual([
      'the process drawing the document stopped',
      [
        [null, null, null],
        ['/.preview/3-16.bmp', '16', '16'],
      ],
    ]);
  });

  it('fits a drawn image to the description’s width and the largest picture', () => {
    const cases: [[number, number], number, [number, number]][] = [
      [[16, 16], 600, [16, 16]],
      [[1200, 300], 600, [600, 150]],
      [[100, 10000], 600, [41, 4096]],
      [[8000, 2], 0, [4096, 1]],
    ];
    for (const [natural, room, fitted] of cases) expect([natural, room, fittedSize(natural, room)]).toEqual([natural, room, fitted]);
  });

  it('says nothing of images in a description without them, and holds them again in one shown anew', async () => {
    vi.useFakeTimers();
    shell = installFakeShell(
      { render_markdown: ({ source }: { source: string }) => (source === 'plain' ? '<p>plain</p>' : '<img src="https://a.test/x.png">') },
      drawings({ 'https://a.test/x.png': [10, 10] }),
    );
    const { unmount } = render(<Editor initial="plain" readOnly />);
    await wait(RENDER_DELAY_MS);
    expect([document.querySelector('.md-rendered')!.innerHTML, screen.queryByRole('button', { name: 'Show images' })]).toEqual(['<p>plain</p>', null]);
    unmount();
    render(<Editor initial="image" readOnly />);
    await wait(RENDER_DELAY_MS);
    expect(images()).toEqual([[null, null, null]]);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Show images' })));
    expect(images()).toEqual([['/.preview/1-10.bmp', '10', '10']]);
  });
});

describe('the open-docs button', () => {
  it('shows for shared projects only, asks to sign in, and shows a failure beside itself', async () => {
    shell = installFakeShell({ open_docs: failWith({ code: 'offline', message: 'The server cannot be reached' }) });
    const { rerender } = render(<OpenDocsButton projectId="p1" requestId="r1" shared={false} signedIn />);
    expect(screen.queryByRole('button', { name: 'Open docs' })).toBeNull();
    rerender(<OpenDocsButton projectId="p1" requestId="r1" shared signedIn={false} />);
    const button = screen.getByRole('button', { name: 'Open docs' }) as HTMLButtonElement;
    expect([button.disabled, button.title]).toEqual([true, 'Sign in to open the docs.']);
    rerender(<OpenDocsButton projectId="p1" shared signedIn />);
    expect([button.disabled, button.title]).toEqual([false, 'Open the published docs in your browser']);
    await act(async () => fireEvent.click(button));
    expect(shell.calls.at(-1)).toEqual({ name: 'open_docs', args: { projectId: 'p1', requestId: null } } satisfies Call);
    expect(screen.getByRole('alert').textContent).toBe('The server cannot be reached');
  });
});

describe('the code editor', () => {
  // Its chunk loaded first, an editor is drawn as it is rendered.
  beforeAll(() => loadCodeEditor());

  it('sends and saves from its own keys, which the window then leaves alone', () => {
    const signals: string[] = [];
    const listener = (e: Event) => signals.push((e as CustomEvent<string>).detail);
    window.addEventListener(COMMAND_EVENT, listener);
    const windowSaw: boolean[] = [];
    const onKey = (e: KeyboardEvent) => windowSaw.push(e.defaultPrevented);
    window.addEventListener('keydown', onKey);
    try {
      render(<CodeEditor label="Raw body" value='{"a":1}' onChange={() => {}} language="json" />);
      const content = screen.getByRole('textbox', { name: 'Raw body' });
      fireEvent.keyDown(content, { key: 'Enter', ctrlKey: true });
      fireEvent.keyDown(content, { key: 's', ctrlKey: true });
      expect(signals).toEqual(['send', 'save']);
      expect(windowSaw).toEqual([true, true]);
      expect(content.closest('.code-editor')).toBeTruthy();
    } finally {
      window.removeEventListener(COMMAND_EVENT, listener);
      window.removeEventListener('keydown', onKey);
    }
  });

  // Beyond its first screen the editor would parse in slices of up to
  // 100 ms while keys wait; the whole text is parsed before typing, also
  // a text given from elsewhere.
  it('parses a long text whole once it is drawn, and a text given from elsewhere', async () => {
    // On fake timers the editor's own slices, half a second apart, never
    // come within the frame waited for, however busy the machine: only the
    // parse ahead can make the tree whole. The clock stays real, as the
    // editor's parse of each change is bounded by it.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'requestAnimationFrame', 'cancelAnimationFrame'] });
    const lines = (n: number, tag: string) => `[${Array.from({ length: n }, (_, i) => `{"id": ${i}, "name": "${tag} ${i}"}`).join(',\n')}]`;
    const { container, rerender } = render(<CodeEditor label="Raw body" value={lines(5000, 'a')} onChange={() => {}} language="json" />);
    const view = EditorView.findFromDOM(container.querySelector('.cm-editor') as HTMLElement)!;
    const parsed = () => syntaxTreeAvailable(view.state, view.state.doc.length);
    const frame = () => act(async () => vi.advanceTimersByTimeAsync(50));
    expect(parsed()).toBe(false);
    await frame();
    expect(parsed()).toBe(true);
    rerender(<CodeEditor label="Raw body" value={lines(5000, 'b')} onChange={() => {}} language="json" />);
    expect(parsed()).toBe(false);
    await frame();
    expect(parsed()).toBe(true);
  });

  // A parent that keeps the text in its state hands the editor a new change
  // handler at every keystroke; the editor must not be set up again for
  // that (a new configuration for every key), and its undo history stays.
  // A listener added to the editor from outside hears every change only
  // while the configuration stays.
  it('is not set up again while its parent renders at every change, and keeps its undo history', () => {
    const seen: string[] = [];
    function Parent() {
      const [text, setText] = useState('let a = 1;');
      return <CodeEditor label="Pre-request script" value={text} onChange={(next) => (seen.push(next), setText(next))} language="javascript" />;
    }
    const { container } = render(<Parent />);
    const view = EditorView.findFromDOM(container.querySelector('.cm-editor') as HTMLElement)!;
    const heard: string[] = [];
    act(() => view.dispatch({ effects: StateEffect.appendConfig.of(EditorView.updateListener.of((u) => u.docChanged && heard.push(u.state.doc.toString()))) }));
    const type = (at: number, insert: string) =>
      act(() => {
        view.dispatch(view.state.update({ changes: { from: at, insert }, userEvent: 'input.type' }));
        handOver();
      });
    type(10, '\n');
    type(11, 'b');
    expect(seen).toEqual(['let a = 1;\n', 'let a = 1;\nb']);
    expect(heard).toEqual(seen);
    let undone = false;
    act(() => {
      undone = undo(view);
    });
    expect(undone).toBe(true);
    expect(view.state.doc.toString()).toBe('let a = 1;');
  });

  // The text reported is the document's text after every kind of change.
  it('reports the document as it is after insertions, deletions, line breaks and several changes at once', () => {
    const seen: string[] = [];
    function Parent() {
      const [text, setText] = useState('alpha\nbeta\ngamma');
      return <CodeEditor label="Pre-request script" value={text} onChange={(next) => (seen.push(next), setText(next))} language="javascript" />;
    }
    const { container } = render(<Parent />);
    const view = EditorView.findFromDOM(container.querySelector('.cm-editor') as HTMLElement)!;
    const docs: string[] = [];
    const edit = (changes: { from: number; to?: number; insert?: string }[]) =>
      act(() => {
        view.dispatch({ changes, userEvent: 'input.type' });
        handOver();
        docs.push(view.state.doc.toString());
      });
    edit([{ from: 0, insert: 'x' }]);
    edit([{ from: 3, to: 7 }]);
    edit([{ from: 0, insert: 'one\r\ntwo\n' }, { from: 5, to: 6, insert: 'B' }, { from: view.state.doc.length, insert: '!' }]);
    edit([{ from: 0, to: view.state.doc.length, insert: 'all new' }]);
    edit([{ from: 7, insert: '\n' }, { from: 0, to: 3 }]);
    expect(seen).toEqual(docs);
    expect(docs).toEqual(['xalpha\nbeta\ngamma', 'xalbeta\ngamma', 'one\ntwo\nxalbeBa\ngamma!', 'all new', ' new\n']);
  });

  // The editor owns its text while it is typed in; a value from elsewhere
  // (a discard, another save taken in) replaces it and is not reported back
  // as an edit.
  it('takes a value from elsewhere into its text, without reporting it as typed', () => {
    const seen: string[] = [];
    let setFromOutside: (text: string) => void = () => {};
    function Parent() {
      const [text, setText] = useState('a');
      setFromOutside = setText;
      return <CodeEditor label="Pre-request script" value={text} onChange={(next) => (seen.push(next), setText(next))} language="javascript" />;
    }
    const { container } = render(<Parent />);
    const view = EditorView.findFromDOM(container.querySelector('.cm-editor') as HTMLElement)!;
    const type = (at: number, insert: string) =>
      act(() => {
        view.dispatch(view.state.update({ changes: { from: at, insert }, userEvent: 'input.type' }));
        handOver();
      });
    type(1, 'b');
    act(() => setFromOutside('stored'));
    type(6, '!');
    act(() => setFromOutside('stored!'));
    expect([seen, view.state.doc.toString()]).toEqual([['ab', 'stored!'], 'stored!']);
  });

  // A key costs the editor alone: the text goes to the page once typing
  // pauses, or at once when the editor loses the focus, goes away, or a
  // press asks for what was typed.
  it('hands its text on once typing pauses, and at once on blur, a hand-over and when it goes away', () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      const seen: string[] = [];
      const { container, unmount } = render(<CodeEditor label="Raw body" value="" onChange={(t) => seen.push(t)} language="json" />);
      const view = EditorView.findFromDOM(container.querySelector('.cm-editor') as HTMLElement)!;
      const type = (insert: string) => act(() => view.dispatch(view.state.update({ changes: { from: view.state.doc.length, insert }, userEvent: 'input.type' })));
      type('a');
      type('b');
      act(() => vi.advanceTimersByTime(HAND_ON_MS - 1));
      type('c');
      act(() => vi.advanceTimersByTime(HAND_ON_MS - 1));
      expect(seen).toEqual([]);
      act(() => vi.advanceTimersByTime(1));
      expect(seen).toEqual(['abc']);
      type('d');
      fireEvent.blur(screen.getByRole('textbox', { name: 'Raw body' }));
      type('e');
      act(() => handOver());
      type('f');
      unmount();
      expect(seen).toEqual(['abc', 'abcd', 'abcde', 'abcdef']);
      // Nothing is handed on twice, nor after the editor went.
      act(() => vi.advanceTimersByTime(HAND_ON_MS));
      expect(seen).toHaveLength(4);
    } finally {
      vi.useRealTimers();
    }
  });

  // Typed text goes into the document as the editor's own change, quotes
  // and braces closed beside the opening one and stepped over after;
  // input methods are left to the engine.
  it('takes typed text in itself, closing quotes and braces as it goes, and leaves compositions to the engine', () => {
    const { container } = render(<CodeEditor label="Raw body" value="" onChange={() => {}} language="json" />);
    const view = EditorView.findFromDOM(container.querySelector('.cm-editor') as HTMLElement)!;
    const type = (data: string, init: InputEventInit = {}) => {
      const event = new InputEvent('beforeinput', { inputType: 'insertText', data, bubbles: true, cancelable: true, ...init });
      act(() => void view.contentDOM.dispatchEvent(event));
      return event.defaultPrevented;
    };
    const taken = Array.from('{"a": "b"}').map((c) => type(c));
    expect([taken.every(Boolean), view.state.doc.toString(), view.state.selection.main.head]).toEqual([true, '{"a": "b"}', 10]);
    expect(type('x', { inputType: 'insertCompositionText' })).toBe(false);
    expect(view.state.doc.toString()).toBe('{"a": "b"}');
  });
});

// Keys stamped by the system before a press elsewhere that took the focus
// from the editor (or the editor itself away) reach the page after the
// press when the page was busy: they belong to the editor.
describe('keys typed into the code editor ahead of a press', () => {
  beforeAll(() => loadCodeEditor());
  let clock = 10_000;
  const stamped = <E extends Event>(event: E, at: number): E => (Object.defineProperty(event, 'timeStamp', { value: clock + at }), event);
  const key = (init: KeyboardEventInit, at: number) => stamped(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }), at);
  afterEach(() => {
    // A key stamped after every press ends the following of each one.
    clock += 10_000;
    window.dispatchEvent(key({ key: 'Shift' }, 0));
  });

  // An editor holding `text`, caret at `caret`, pressed away from at 100
  // onto a button, which takes the focus.
  function pressedAway(text: string, caret: number, language = 'json') {
    const seen: string[] = [];
    const button = document.body.appendChild(document.createElement('button'));
    const rendered = render(<CodeEditor label="Raw body" value={text} onChange={(t) => seen.push(t)} language={language} />);
    const view = EditorView.findFromDOM(rendered.container.querySelector('.cm-editor') as HTMLElement)!;
    act(() => {
      view.focus();
      view.dispatch({ selection: { anchor: caret } });
    });
    button.dispatchEvent(stamped(new MouseEvent('mousedown', { bubbles: true }), 100));
    act(() => button.focus());
    return { view, seen, button, ...rendered };
  }

  it('go into the editor still there, as its own keys would, and are handed on at once; the focus stays where the press put it', () => {
    const { view, seen, button } = pressedAway('[]', 1);
    const keys = ['{', '"', 'K', '"', ':', ' ', '1', 'Enter', 'x', 'Backspace', 'ArrowRight', 'ArrowRight', ','];
    const passed = keys.map((k) => button.dispatchEvent(key({ key: k }, 90)));
    expect([passed.some(Boolean), view.state.doc.toString(), document.activeElement]).toEqual([false, '[{"K": 1\n}],', button]);
    expect(seen.at(-1)).toBe('[{"K": 1\n}],');
  });

  it('go into the text of an editor taken away, and leave shortcuts, keys of their own and keys typed after the press alone', () => {
    const { seen, button, unmount } = pressedAway('ab', 2);
    unmount();
    const results = [
      key({ key: '[' }, 90),
      key({ key: 'x' }, 90),
      key({ key: 'ArrowLeft' }, 90),
      key({ key: 's', ctrlKey: true }, 90),
      key({ key: 'Tab' }, 90),
      key({ key: 'y' }, 100),
      key({ key: 'z' }, 90),
    ].map((e) => button.dispatchEvent(e));
    expect([results, seen.at(-1)]).toEqual([[false, false, false, true, true, true, true], 'ab[x]']);
  });

  // The editor of one line types as a text input does.
  it('go into the text of a line editor taken away as into a text input: brackets as typed, and Enter left to what the press focused', () => {
    const seen: string[] = [];
    const button = document.body.appendChild(document.createElement('button'));
    const { container, unmount } = render(
      <LineEditor label="URL" placeholder="" value="ab" onChange={(t) => seen.push(t)} readOnly={false} marks={() => []} fallback={null} />,
    );
    const view = EditorView.findFromDOM(container.querySelector('.cm-editor') as HTMLElement)!;
    act(() => {
      view.focus();
      view.dispatch({ selection: { anchor: 2 } });
    });
    button.dispatchEvent(stamped(new MouseEvent('mousedown', { bubbles: true }), 100));
    act(() => button.focus());
    unmount();
    const results = ['{', '"', 'x', 'Backspace', 'Enter', '}'].map((k) => button.dispatchEvent(key({ key: k }, 90)));
    expect([results, seen.at(-1)]).toEqual([[false, false, false, false, true, false], 'ab{"}']);
  });
});

// The editor calls its scroll handlers as it writes its layout, when its
// own reading of coordinates throws: the caret is read from the text drawn.
describe('a line wider than the editor', () => {
  it('moves the view a step past the caret once the caret leaves it, as the editor writes its layout', () => {
    const scrollAt = StateEffect.define<number>();
    const moved: number[] = [];
    const view = new EditorView({
      parent: document.body,
      doc: 'x'.repeat(200),
      extensions: [
        sidewaysSteps(),
        // Updates run in the editor's writing state, as its scroll handlers do.
        ViewPlugin.define((v) => ({
          update(update) {
            for (const effect of update.transactions.flatMap((t) => t.effects)) {
              if (!effect.is(scrollAt)) continue;
              for (const handler of v.state.facet(EditorView.scrollHandler)) handler(v, EditorSelection.cursor(effect.value), { x: 'nearest', y: 'nearest', xMargin: 5, yMargin: 5 });
            }
          },
        })),
      ],
    });
    const scroller = view.scrollDOM;
    let left = 0;
    Object.defineProperties(scroller, {
      clientWidth: { value: 600 },
      scrollLeft: { get: () => left, set: (to: number) => void moved.push((left = to)) },
    });
    scroller.getBoundingClientRect = () => ({ left: 0, right: 600, top: 0, bottom: 20, width: 600, height: 20, x: 0, y: 0, toJSON: () => ({}) });
    const rect = Range.prototype.getBoundingClientRect;
    // Each character 8 px wide from the scroller's left edge, less the scroll.
    Range.prototype.getBoundingClientRect = function (this: Range) {
      const at = this.startOffset * 8 - left;
      return { left: at, right: at + 8, top: 0, bottom: 20, width: 8, height: 20, x: at, y: 0, toJSON: () => ({}) } as DOMRect;
    };
    try {
      // In the view (80 px), past its right edge (640 px, then 1,200 px): the
      // view moves to have the caret a step (a third of the view, 200 px)
      // inside its right edge; then left of it (480 px): a step inside its
      // left edge.
      for (const at of [10, 80, 150, 60]) view.dispatch({ effects: scrollAt.of(at) });
      expect(moved).toEqual([640 - 400, 1200 - 400, 480 - 200]);
    } finally {
      Range.prototype.getBoundingClientRect = rect;
      view.destroy();
    }
  });
});
