// Which e-mail addresses may sign in to the server, for its administrators:
// a windowed table, as the server's list may be of any length.

import { Fragment, useCallback, useEffect, useState } from 'react';
import type { FormEvent } from 'react';
import { createInvite, deleteInvite, listInvites } from '../../commands';
import { errorMessage } from '../../platform';
import type { Invite } from '../../model';
import { ConfirmButton, lineText, TextInput, tooltip, WindowedTable } from '../../toolkit';

export function InvitesView() {
  const [invites, setInvites] = useState<Invite[]>([]);
  const [email, setEmail] = useState('');
  const [error, setError] = useState<string | null>(null);
  const trimmed = email.trim();

  const load = useCallback(async () => {
    try {
      setInvites(await listInvites());
    } catch (failure) {
      setError(errorMessage(failure));
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const invite = async () => {
    if (trimmed === '') return;
    try {
      await createInvite(trimmed);
      setEmail('');
      await load();
    } catch (failure) {
      setError(errorMessage(failure));
    }
  };

  const remove = async (address: string) => {
    try {
      await deleteInvite(address);
      await load();
    } catch (failure) {
      setError(errorMessage(failure));
    }
  };

  return (
    <section className="invites-page" aria-label="Invites">
      <h2>Invites</h2>
      <p className="hint">Only invited Google accounts can sign in to Quorvane.</p>
      <form
        aria-label="Invite"
        onSubmit={(event: FormEvent) => {
          event.preventDefault();
          invite();
        }}
      >
        <label className="field">
          <span>Email address</span>
          <TextInput type="email" aria-label="Email address" value={email} onText={setEmail} />
        </label>
        <button type="submit" className="primary" disabled={trimmed === ''}>
          Invite
        </button>
      </form>
      {error && <p role="alert">{error}</p>}
      <WindowedTable
        label="Invites"
        columns={3}
        count={invites.length}
        head={
          <>
            <th>Email</th>
            <th>Status</th>
            <th>Action</th>
          </>
        }
        renderRow={(n) => {
          const i = invites[n]!;
          // Keyed by the address: a row drawn for another invite starts afresh.
          return (
            <Fragment key={i.email}>
              <td title={tooltip(i.email)}>{lineText(i.email)}</td>
              <td>{i.acceptedAt ? 'Signed in' : 'Pending'}</td>
              <td>
                <ConfirmButton label={`Remove ${i.email}`} confirmLabel={`Confirm remove ${i.email}`} onConfirm={() => void remove(i.email)}>
                  Remove
                </ConfirmButton>
              </td>
            </Fragment>
          );
        }}
      />
    </section>
  );
}
