import { describe, expect, it, vi } from 'vitest';
import { Subscriptions } from './subscriptions';

describe('Subscriptions', () => {
  it('removes confirmed listeners when closed, and one confirmed afterwards at once', async () => {
    const early = vi.fn();
    const late = vi.fn();
    let confirmLate!: (remove: () => void) => void;
    const subscriptions = new Subscriptions();
    subscriptions.add(Promise.resolve(early));
    subscriptions.add(new Promise((resolve) => (confirmLate = resolve)));
    subscriptions.add(Promise.reject('listen refused'));
    await Promise.resolve();
    expect(early).not.toHaveBeenCalled();
    subscriptions.close();
    expect(early).toHaveBeenCalledTimes(1);
    confirmLate(late);
    await Promise.resolve();
    expect(late).toHaveBeenCalledTimes(1);
  });
});
