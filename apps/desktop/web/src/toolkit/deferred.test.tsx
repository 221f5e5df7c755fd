import { act, render } from '@testing-library/react';
import type { ComponentType } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { deferred } from './deferred';

type Props = { text: string };
const Text = ({ text }: Props) => <p>{text}</p>;

describe('a deferred component', () => {
  it('draws nothing until its code is there, then the component; drawn again, it is there at once', async () => {
    let arrive: (component: ComponentType<Props>) => void = () => {};
    const load = vi.fn(() => new Promise<ComponentType<Props>>((r) => (arrive = r)));
    const View = deferred(load);
    const first = render(<View text="first" />);
    expect(first.container.innerHTML).toBe('');
    await act(async () => arrive(Text));
    expect(first.container.innerHTML).toBe('<p>first</p>');
    const second = render(<View text="second" />);
    expect(second.container.innerHTML).toBe('<p>second</p>');
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('is fetched once however often it is preloaded, and again after a failed fetch', async () => {
    const load = vi.fn<() => Promise<ComponentType<Props>>>().mockRejectedValueOnce(new Error('no such chunk')).mockResolvedValue(Text);
    const View = deferred(load);
    await expect(View.preload()).rejects.toThrow('no such chunk');
    await Promise.all([View.preload(), View.preload()]);
    expect(render(<View text="here" />).container.innerHTML).toBe('<p>here</p>');
    expect(load).toHaveBeenCalledTimes(2);
  });
});
