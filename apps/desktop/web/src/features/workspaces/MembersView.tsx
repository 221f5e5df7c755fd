// Who belongs to one workspace and with which role. Its owners change
// roles, add people who have signed in once, remove members and delete
// the workspace; everyone else only reads. The server's list may be of
// any length: a windowed list.

import { Fragment, useCallback, useEffect, useMemo, useState } from 'react';
import type { FormEvent } from 'react';
import { deleteWorkspace, listMembers, listUsers, removeMember, setMemberRole } from '../../commands';
import { errorMessage } from '../../platform';
import type { Member, UserInfo, WorkspaceRole } from '../../model';
import { selectUser, useAccountStore, useProjectsStore, useTabsStore, useWorkspacesStore, viewKey } from '../../state';
import { ConfirmButton, confirmDelete, lineText, ListSelect, Select, tooltip, WindowedList } from '../../toolkit';
import type { ListOption } from '../../toolkit';
import { personText, ROLE_LABELS, ROLES } from './people';

// Matches the stylesheet's height of a .members-list row.
export const MEMBER_ROW_PX = 34;

function RoleSelect({ label, value, onChange }: { label: string; value: WorkspaceRole; onChange: (role: WorkspaceRole) => void }) {
  return (
    <Select aria-label={label} value={value} onChange={(e) => onChange(e.target.value as WorkspaceRole)}>
      {ROLES.map((role) => (
        <option key={role} value={role}>
          {ROLE_LABELS[role]}
        </option>
      ))}
    </Select>
  );
}

export function MembersView({ workspaceId }: { workspaceId: string }) {
  const workspace = useWorkspacesStore((s) => s.workspaces.find((w) => w.id === workspaceId));
  const summaries = useProjectsStore((s) => s.summaries);
  const me = useAccountStore(selectUser)?.id;
  const owner = workspace?.role === 'owner';
  const [members, setMembers] = useState<Member[]>([]);
  const [users, setUsers] = useState<UserInfo[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [chosen, setChosen] = useState('');
  const [newRole, setNewRole] = useState<WorkspaceRole>('viewer');
  const [adding, setAdding] = useState(false);

  const projects = summaries.filter((s) => s.workspaceId === workspaceId).map((s) => s.name);
  const projectsLine = projects.length === 0 ? 'No projects' : `Projects: ${projects.join(', ')}`;
  const name = workspace?.name ?? 'workspace';

  const loadMembers = useCallback(async () => {
    try {
      setMembers(await listMembers(workspaceId));
    } catch (failure) {
      setError(errorMessage(failure));
    }
  }, [workspaceId]);

  useEffect(() => {
    void useWorkspacesStore.getState().load();
    void loadMembers();
  }, [loadMembers]);

  useEffect(() => {
    if (!owner) return;
    listUsers().then(setUsers, (failure: unknown) => setError(errorMessage(failure)));
  }, [owner]);

  // One's own role may have changed, and with it what is read-only.
  const afterChange = async (userId: string) => {
    await loadMembers();
    if (userId === me) await useWorkspacesStore.getState().load();
    setError(null);
  };

  const changeRole = async (userId: string, role: WorkspaceRole) => {
    try {
      await setMemberRole(workspaceId, userId, role);
      await afterChange(userId);
    } catch (failure) {
      setError(errorMessage(failure));
    }
  };

  const remove = async (userId: string) => {
    try {
      await removeMember(workspaceId, userId);
      await afterChange(userId);
    } catch (failure) {
      setError(errorMessage(failure));
    }
  };

  const add = async (event: FormEvent) => {
    event.preventDefault();
    if (adding || chosen === '') return;
    setAdding(true);
    try {
      await setMemberRole(workspaceId, chosen, newRole);
      setChosen('');
      await loadMembers();
      setError(null);
    } catch (failure) {
      setError(errorMessage(failure));
    }
    setAdding(false);
  };

  const removeWorkspace = async () => {
    try {
      if (!(await confirmDelete({ kind: 'workspace', name, projectCount: projects.length }))) return;
      await deleteWorkspace(workspaceId);
      await useWorkspacesStore.getState().load();
      useTabsStore.getState().close(viewKey({ kind: 'members', workspaceId }));
    } catch (failure) {
      setError(errorMessage(failure));
    }
  };

  // One look-up a user: a server's lists may both be long.
  const candidates = useMemo<ListOption[]>(() => {
    const memberIds = new Set(members.map((m) => m.userId));
    return [{ value: '', label: 'Choose…' }, ...users.filter((u) => !memberIds.has(u.id)).map((u) => ({ value: u.id, label: personText(u) }))];
  }, [members, users]);

  return (
    <section className="members-panel" aria-label={`Members of ${name}`}>
      <h2>Members of {name}</h2>
      <p className="hint">{projectsLine}</p>
      <WindowedList
        className="members-list"
        count={members.length}
        itemPx={MEMBER_ROW_PX}
        focus="rows"
        renderItem={(i) => {
          const m = members[i]!;
          // Keyed by the member: a row drawn for another member starts afresh.
          return (
            <Fragment key={m.userId}>
              <span className="member-person" title={tooltip(personText(m))}>
                {lineText(personText(m))}
              </span>
              {owner ? (
                <>
                  <RoleSelect label={`Role for ${m.email}`} value={m.role as WorkspaceRole} onChange={(role) => void changeRole(m.userId, role)} />
                  <ConfirmButton label={`Remove ${m.email}`} confirmLabel={`Confirm remove ${m.email}`} onConfirm={() => void remove(m.userId)}>
                    Remove
                  </ConfirmButton>
                </>
              ) : (
                <span className="member-role">{ROLE_LABELS[m.role as WorkspaceRole]}</span>
              )}
            </Fragment>
          );
        }}
      />
      {owner && (
        <>
          <form className="members-add" aria-label="Add a member" onSubmit={(e) => void add(e)}>
            <ListSelect label="Add person" value={chosen} options={candidates} onChoose={setChosen} />
            <RoleSelect label="New member role" value={newRole} onChange={setNewRole} />
            <button type="submit" disabled={adding || chosen === ''}>
              Add
            </button>
          </form>
          <p className="hint">Only people who have signed in once can be added. An admin invites new people first.</p>
          <button type="button" className="danger-button" onClick={() => void removeWorkspace()}>
            Delete workspace…
          </button>
        </>
      )}
      {error && <p role="alert">{error}</p>}
    </section>
  );
}
