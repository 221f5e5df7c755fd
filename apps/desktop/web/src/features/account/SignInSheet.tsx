// Signing in to a Quorvane server: the address, then the browser.

import { useEffect, useState } from 'react';
import type { FormEvent } from 'react';
import { getServerSettings, openExternal } from '../../commands';
import { useAccountStore } from '../../state';
import { Sheet, TextInput } from '../../toolkit';
import { PRIVACY_URL, SERVER_URL_EXAMPLE } from '../../settings';

const TITLE = 'Sign in to Quorvane';

export function SignInSheet({ onClose }: { onClose: () => void }) {
  const pending = useAccountStore((s) => s.pending);
  const error = useAccountStore((s) => s.error);
  const signIn = useAccountStore((s) => s.signIn);
  const [url, setUrl] = useState('');
  // This opening's own sign-in. One left waiting when an earlier opening
  // was cancelled does not hold the button: a browser that never comes
  // back would lock the user out until the core gives up on it, and a new
  // sign-in cancels the old one.
  const [waiting, setWaiting] = useState(false);
  const trimmed = url.trim();

  // The stored address, unless the sheet has closed by the time it comes.
  useEffect(() => {
    let open = true;
    getServerSettings().then(
      (settings) => {
        if (open && settings.baseUrl) setUrl(settings.baseUrl);
      },
      () => {},
    );
    return () => {
      open = false;
    };
  }, []);

  const submit = async () => {
    if (trimmed === '' || waiting) return;
    // A sign-in goes on when the sheet is closed meanwhile, and still
    // updates the account when the core ends it.
    setWaiting(true);
    const signedIn = await signIn(trimmed);
    setWaiting(false);
    if (signedIn) onClose();
  };

  return (
    <Sheet label={TITLE} onClose={onClose}>
      <form
        onSubmit={(event: FormEvent) => {
          event.preventDefault();
          void submit();
        }}
      >
        <h2>{TITLE}</h2>
        <label className="field">
          Server URL
          <TextInput type="text" value={url} placeholder={SERVER_URL_EXAMPLE} onText={setUrl} />
        </label>
        <p className="hint">
          Signing in stores your name, email address and Google profile picture on the Quorvane server.{' '}
          <button type="button" className="link-button" onClick={() => void openExternal(PRIVACY_URL).catch(() => {})}>
            Datenschutzerklärung
          </button>
        </p>
        {pending && <p className="hint">Finish signing in in your browser. Quorvane continues automatically.</p>}
        {error && <p role="alert">{error}</p>}
        <div className="sheet-actions">
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={waiting || trimmed === ''}>
            {waiting ? 'Waiting for browser…' : 'Sign in with Google'}
          </button>
        </div>
      </form>
    </Sheet>
  );
}
