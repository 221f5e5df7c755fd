// A modal sheet: the one way the interface shows a form over the window.
// Focus stays inside while it is open and returns where it was afterwards.

import { useEffect, useRef } from 'react';
import type { KeyboardEvent, ReactNode } from 'react';

export interface SheetProps {
  label: string;
  onClose: () => void;
  children: ReactNode;
}

const FOCUSABLE = [
  'button:not([disabled])',
  'input:not([type="hidden"]):not([disabled])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  'a[href]',
  '[tabindex]:not([tabindex="-1"])',
].join(',');

function focusables(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter((el) => !el.closest('[hidden]'));
}

export function Sheet({ label, onClose, children }: SheetProps) {
  const dialog = useRef<HTMLDialogElement>(null);
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    const el = dialog.current;
    if (!el) return undefined;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    if (!el.open) el.showModal();
    if (!el.contains(document.activeElement)) focusables(el)[0]?.focus();
    // The dialog's own cancel request (Escape) closes through the owner.
    const cancel = (event: Event) => {
      event.preventDefault();
      close.current();
    };
    el.addEventListener('cancel', cancel);
    return () => {
      el.removeEventListener('cancel', cancel);
      if (el.open) el.close();
      before?.focus();
    };
  }, []);

  const onKeyDown = (event: KeyboardEvent<HTMLDialogElement>) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      close.current();
      return;
    }
    if (event.key !== 'Tab' || !dialog.current) return;
    const all = focusables(dialog.current);
    const firstEl = all[0];
    const lastEl = all[all.length - 1];
    if (!firstEl || !lastEl) return;
    if (event.shiftKey && document.activeElement === firstEl) {
      event.preventDefault();
      lastEl.focus();
    } else if (!event.shiftKey && document.activeElement === lastEl) {
      event.preventDefault();
      firstEl.focus();
    }
  };

  return (
    <dialog ref={dialog} className="sheet" aria-label={label} onKeyDown={onKeyDown}>
      {children}
    </dialog>
  );
}
