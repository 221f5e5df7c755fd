// Putting a local project into a workspace the user may write to, or into
// a new one with the people chosen here. A workspace this sheet created is
// reused by a retry and deleted again when the sheet is given up.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { FormEvent } from 'react';
import { createWorkspace, deleteWorkspace, listUsers, setMemberRole, shareProject } from '../../commands';
import { errorMessage } from '../../platform';
import type { UserInfo, WorkspaceRole } from '../../model';
import { selectUser, useAccountStore, useProjectsStore, useWorkspacesStore, writableWorkspaces } from '../../state';
import { ListSelect, Select, Sheet, TextInput, useLatestEffect } from '../../toolkit';
import type { ListOption } from '../../toolkit';
import { personText } from './people';

const NEW = '__new__';
const SHARE_ROLES: [WorkspaceRole, string][] = [['editor', 'Editor'], ['viewer', 'Viewer'], ['owner', 'Owner']];

interface PersonRow {
  key: number;
  userId: string;
  role: WorkspaceRole;
}

export interface ShareSheetProps {
  projectId: string;
  reload: () => Promise<void>;
  // Failures after the sheet closed: shown as the application error.
  onError: (message: string) => void;
  onClose: () => void;
}

export function ShareSheet({ projectId, reload, onError, onClose }: ShareSheetProps) {
  const projectName = useProjectsStore((s) => s.summaries.find((p) => p.id === projectId)?.name ?? '');
  const workspaces = useWorkspacesStore((s) => s.workspaces);
  const me = useAccountStore(selectUser)?.id;
  const writable = writableWorkspaces(workspaces);
  const [choice, setChoice] = useState<string | null>(null);
  const [name, setName] = useState(projectName);
  const [rows, setRows] = useState<PersonRow[]>([]);
  const [users, setUsers] = useState<UserInfo[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const created = useRef<string | null>(null);
  const nextKey = useRef(0);

  const stillThere = choice === NEW || writable.some((w) => w.id === choice);
  const chosen = choice !== null && stillThere ? choice : (writable[0]?.id ?? NEW);
  const isNew = chosen === NEW;

  useEffect(() => {
    void useWorkspacesStore.getState().load();
  }, []);

  useLatestEffect(
    (latest) => {
      if (!isNew) return;
      listUsers().then(
        latest(setUsers),
        latest((failure: unknown) => setError(errorMessage(failure))),
      );
    },
    [isNew],
  );

  // Gives up a workspace this sheet created and did not share into. A
  // failure is shown, since a workspace left behind is on the server for
  // everyone.
  const report = useRef(onError);
  report.current = onError;
  const giveUp = useCallback(() => {
    const workspaceId = created.current;
    created.current = null;
    if (workspaceId === null) return;
    deleteWorkspace(workspaceId).then(
      () => void useWorkspacesStore.getState().load(),
      (failure: unknown) => {
        report.current(errorMessage(failure));
        void useWorkspacesStore.getState().load();
      },
    );
  }, []);
  // Also when the sheet goes without Cancel (another project chosen, say).
  useEffect(() => giveUp, [giveUp]);

  const cancel = () => {
    giveUp();
    onClose();
  };

  const shareNew = async () => {
    let workspaceId = created.current;
    if (workspaceId === null) {
      try {
        workspaceId = (await createWorkspace(name.trim())).id;
      } catch (failure) {
        setError(errorMessage(failure));
        return false;
      }
      created.current = workspaceId;
    }
    for (const row of rows) {
      if (row.userId === '') continue;
      try {
        await setMemberRole(workspaceId, row.userId, row.role);
      } catch (failure) {
        const who = users.find((u) => u.id === row.userId)?.email ?? row.userId;
        setError(`Workspace created, but adding ${who} failed: ${errorMessage(failure)} Cancel removes the new workspace again.`);
        return false;
      }
    }
    try {
      await shareProject(projectId, workspaceId);
    } catch (failure) {
      setError(`Workspace created, but sharing the project failed: ${errorMessage(failure)} Cancel removes the new workspace again.`);
      return false;
    }
    await useWorkspacesStore.getState().load();
    return true;
  };

  const shareExisting = async () => {
    try {
      await shareProject(projectId, chosen);
      return true;
    } catch (failure) {
      setError(errorMessage(failure));
      return false;
    }
  };

  const submit = async () => {
    if (busy || (isNew && name.trim() === '')) return;
    setBusy(true);
    setError(null);
    const done = await (isNew ? shareNew() : shareExisting());
    setBusy(false);
    if (!done) return;
    // Shared: the workspace stays.
    created.current = null;
    await reload();
    onClose();
  };

  const changeRow = (key: number, change: Partial<PersonRow>) => setRows((rs) => rs.map((r) => (r.key === key ? { ...r, ...change } : r)));
  // A server may list any number of workspaces and people: one list of
  // options for every row.
  const workspaceOptions = useMemo<ListOption[]>(
    () => [...writable.map((w) => ({ value: w.id, label: w.name })), { value: NEW, label: 'New workspace…' }],
    [workspaces],
  );
  const personOptions = useMemo<ListOption[]>(
    () => [{ value: '', label: 'Choose…' }, ...users.filter((u) => u.id !== me).map((u) => ({ value: u.id, label: personText(u) }))],
    [users, me],
  );

  return (
    <Sheet label={`Share ${projectName}`} onClose={cancel}>
      <form
        onSubmit={(event: FormEvent) => {
          event.preventDefault();
          submit();
        }}
      >
        <h2>Share "{projectName}"</h2>
        <label className="field">
          <span>Workspace</span>
          <ListSelect label="Workspace" value={chosen} options={workspaceOptions} onChoose={setChoice} />
        </label>
        {isNew && (
          <>
            <label className="field">
              <span>Name</span>
              <TextInput aria-label="Name" value={name} onText={setName} />
            </label>
            <fieldset className="share-people">
              <legend>People</legend>
              {rows.map((row, i) => (
                <div key={row.key} className="share-person">
                  <ListSelect label={`Person ${i + 1}`} value={row.userId} options={personOptions} onChoose={(userId) => changeRow(row.key, { userId })} />
                  <Select
                    aria-label={`Role for person ${i + 1}`}
                    value={row.role}
                    onChange={(e) => changeRow(row.key, { role: e.target.value as WorkspaceRole })}
                  >
                    {SHARE_ROLES.map(([role, label]) => (
                      <option key={role} value={role}>
                        {label}
                      </option>
                    ))}
                  </Select>
                  <button type="button" aria-label={`Remove person ${i + 1}`} onClick={() => setRows((rs) => rs.filter((r) => r.key !== row.key))}>
                    ×
                  </button>
                </div>
              ))}
              <button
                type="button"
                className="link-button"
                onClick={() => setRows((rs) => [...rs, { key: nextKey.current++, userId: '', role: 'editor' }])}
              >
                Add person
              </button>
            </fieldset>
          </>
        )}
        <p className="hint">Its environments are shared with it. Secret values are encrypted on the server and hidden from viewers.</p>
        {error && <p role="alert">{error}</p>}
        <div className="sheet-actions">
          <button type="button" onClick={cancel}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={busy || (isNew && name.trim() === '')}>
            Share
          </button>
        </div>
      </form>
    </Sheet>
  );
}
