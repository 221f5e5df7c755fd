import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { stubBoxSize } from '../test/boxSize';
import { failWith, installFakeShell } from '../test/fakeShell';
import type { FakeShell } from '../test/fakeShell';
import { DrawnPage } from './DrawnPage';
import type { Drawing, Viewport } from './drawing';

let shell: FakeShell | undefined;
let unstub: () => void;
beforeEach(() => {
  unstub = stubBoxSize(600, 400);
});
afterEach(() => {
  shell?.uninstall();
  shell = undefined;
  unstub();
});

// The shell's previews: each open gets the next id, each draw waits for
// the test to answer it.
function previews() {
  let opened = 0;
  const draws: { args: Viewport & { id: number }; answer: (d: Partial<Drawing>) => void; fail: (failure: unknown) => void }[] = [];
  shell = installFakeShell(
    {},
    {
      'preview.open': () => ({ id: ++opened }),
      'preview.draw': (args: Viewport & { id: number }) =>
        new Promise((resolve) =>
          draws.push({
            args,
            answer: (d) => resolve({ picture: `/.preview/${draws.length}.bmp`, documentWidth: 600, documentHeight: 2000, imagesHeld: false, image: null, ...args, ...d }),
            fail: (failure) => resolve(failWith(failure)),
          }),
        ),
    },
  );
  return { draws, operations: () => shell!.operations.map((o) => [o.name, o.args]) };
}

const box = () => screen.getByRole('img', { name: 'Rendered' });
const flush = () => act(async () => {});

describe('a document drawn apart from the page', () => {
  it('shows the picture of the part in view where the document took it, over the document’s size', async () => {
    const { draws } = previews();
    render(<DrawnPage html="<p>a" remoteImages={false} label="Rendered" className="response-preview" />);
    await flush();
    expect([box().getAttribute('aria-busy'), box().className, draws.map((d) => d.args)]).toEqual([
      'true',
      'drawn-page response-preview',
      [{ id: 1, width: 600, height: 400, x: 0, y: 0 }],
    ]);
    await act(async () => draws[0]!.answer({ documentWidth: 900 }));
    const picture = box().querySelector('img')!;
    const extent = picture.parentElement!;
    expect([box().getAttribute('aria-busy'), picture.getAttribute('src'), picture.style.cssText, extent.style.cssText]).toEqual([
      'false',
      '/.preview/1.bmp',
      'left: 0px; top: 0px; width: 600px; height: 400px;',
      'width: 900px; height: 2000px;',
    ]);
  });

  it('draws one part at a time, the latest wanted next, and a new document anew', async () => {
    const { draws, operations } = previews();
    const { rerender, unmount } = render(<DrawnPage html="<p>a" remoteImages={false} label="Rendered" className="" />);
    await flush();
    // Scrolled twice while the first part is drawn: one drawing follows,
    // of where the box stands then; the document may stop short of it.
    box().scrollTop = 300;
    fireEvent.scroll(box());
    box().scrollTop = 700;
    fireEvent.scroll(box());
    expect(draws).toHaveLength(1);
    await act(async () => draws[0]!.answer({}));
    expect(draws.map((d) => d.args.y)).toEqual([0, 700]);
    await act(async () => draws[1]!.answer({ y: 650 }));
    expect(box().querySelector('img')!.style.top).toBe('650px');

    // A new document shows nothing of the last one until its own picture.
    rerender(<DrawnPage html="<p>b" remoteImages={false} label="Rendered" className="" />);
    expect([box().getAttribute('aria-busy'), box().querySelector('img')]).toEqual(['true', null]);
    await flush();
    // The same document with its images keeps its picture meanwhile.
    await act(async () => draws[2]!.answer({}));
    rerender(<DrawnPage html="<p>b" remoteImages label="Rendered" className="" />);
    await flush();
    expect(box().querySelector('img')!.getAttribute('src')).toBe('/.preview/3.bmp');
    unmount();
    await flush();
    expect(operations().filter(([name]) => name !== 'preview.draw')).toEqual([
      ['preview.open', { html: '<p>a', remoteImages: false }],
      ['preview.close', { id: 1 }],
      ['preview.open', { html: '<p>b', remoteImages: false }],
      ['preview.close', { id: 2 }],
      ['preview.open', { html: '<p>b', remoteImages: true }],
      ['preview.close', { id: 3 }],
    ]);
  });
  it('keeps the picture shown until the next one has loaded, a picture that fails to load too', async () => {
    const { draws } = previews();
    // Each picture's decode waits for the test; the element shown is never
    // one whose bytes are still on their way.
    const decodes: { src: string; settle: (ok: boolean) => void }[] = [];
    Object.defineProperty(HTMLImageElement.prototype, 'decode', {
      configurable: true,
      value(this: HTMLImageElement) {
        return new Promise<void>((resolve, reject) =>
          decodes.push({ src: this.getAttribute('src')!, settle: (ok) => (ok ? resolve() : reject(new Error('broken'))) }),
        );
      },
    });
    try {
      render(<DrawnPage html="<p>a" remoteImages={false} label="Rendered" className="" />);
      await flush();
      await act(async () => draws[0]!.answer({}));
      expect([decodes.map((d) => d.src), box().querySelector('img')]).toEqual([['/.preview/1.bmp'], null]);
      await act(async () => decodes[0]!.settle(true));
      expect(box().querySelector('img')!.getAttribute('src')).toBe('/.preview/1.bmp');

      box().scrollTop = 500;
      fireEvent.scroll(box());
      await act(async () => draws[1]!.answer({}));
      expect(box().querySelector('img')!.getAttribute('src')).toBe('/.preview/1.bmp');
      await act(async () => decodes[1]!.settle(false));
      expect(box().querySelector('img')!.getAttribute('src')).toBe('/.preview/2.bmp');
    } finally {
      delete (HTMLImageElement.prototype as { decode?: unknown }).decode;
    }
  });

  it('says in the box’s place that the process drawing the document stopped, asks for it no more, and draws the next document', async () => {
    const { draws } = previews();
    const { rerender } = render(<DrawnPage html="<p>heavy" remoteImages={false} label="Rendered" className="" />);
    await flush();
    // A drawing given way to another is no failure of the document.
    await act(async () => draws[0]!.fail('a later drawing took its place'));
    expect(box().getAttribute('aria-busy')).toBe('true');
    box().scrollTop = 10;
    fireEvent.scroll(box());
    await act(async () => draws[1]!.fail('the process drawing the document stopped'));
    expect([screen.queryByRole('img'), document.querySelector('p.hint.drawing-stopped')?.textContent]).toEqual([null, 'the process drawing the document stopped']);
    rerender(<DrawnPage html="<p>light" remoteImages={false} label="Rendered" className="" />);
    await flush();
    expect(draws.map((d) => d.args.id)).toEqual([1, 1, 2]);
    await act(async () => draws[2]!.answer({}));
    expect([box().getAttribute('aria-busy'), document.querySelector('.drawing-stopped')]).toEqual(['false', null]);
  });
});
