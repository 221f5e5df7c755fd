// The web view's local storage, guarded: storage that is unavailable, full
// or refused changes nothing but persistence. A failed read gives null, a
// failed write is dropped; the caller's in-memory value still changes.

export function readStored(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // Persistence is lost, the preference still holds for this page.
  }
}

export function removeStored(key: string): void {
  try {
    window.localStorage.removeItem(key);
  } catch {
    // As for writes.
  }
}
