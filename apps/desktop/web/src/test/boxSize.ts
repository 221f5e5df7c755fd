// jsdom lays nothing out: every element's client box reads as the given
// size until the undo runs.
export function stubBoxSize(width: number, height: number): () => void {
  const saved = (['clientWidth', 'clientHeight'] as const).map((key) => [key, Object.getOwnPropertyDescriptor(Element.prototype, key)!] as const);
  Object.defineProperty(Element.prototype, 'clientWidth', { configurable: true, get: () => width });
  Object.defineProperty(Element.prototype, 'clientHeight', { configurable: true, get: () => height });
  return () => {
    for (const [key, descriptor] of saved) Object.defineProperty(Element.prototype, key, descriptor);
  };
}
