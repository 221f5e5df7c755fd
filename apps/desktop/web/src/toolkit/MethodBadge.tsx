// A request's method as a small badge, shared by the tree and the tabs.

const SHORT: Record<string, string> = { DELETE: 'DEL', OPTIONS: 'OPT' };

export function methodLabel(method: string): string {
  const upper = method.toUpperCase();
  return SHORT[upper] ?? upper;
}

export function MethodBadge({ method }: { method: string }) {
  const label = methodLabel(method);
  return (
    <span className="method-badge" data-method={label}>
      {label}
    </span>
  );
}
