// Moving a request or folder into another project chosen from them all,
// for a user with too many projects for the tree's menu to list: the
// project from a windowed select, grouped as the menu groups them, then a
// place in it, read only for the project chosen.

import { useMemo, useState } from 'react';
import type { FormEvent } from 'react';
import { findItem } from '../../model';
import type { Project } from '../../model';
import { itemTransferTargets, useProjectsStore, useWorkspacesStore } from '../../state';
import { ListSelect, Sheet, useLatestEffect } from '../../toolkit';
import type { ListOption } from '../../toolkit';
import { placesOf } from './itemMenu';
import { moveToOtherProject } from './itemActions';

const MOVE_FAILED = 'The item could not be moved.';
const LOAD_FAILED = 'The project could not be loaded.';
// The root's value: no folder id is empty.
const ROOT = '';

export interface MoveItemSheetProps {
  projectId: string;
  itemId: string;
  onClose: () => void;
}

// The places of the project chosen, once read, or why they are not.
interface Places {
  projectId: string;
  project: Project | null;
  error: string | null;
}

export function MoveItemSheet({ projectId, itemId, onClose }: MoveItemSheetProps) {
  const summaries = useProjectsStore((s) => s.summaries);
  const workspaces = useWorkspacesStore((s) => s.workspaces);
  const itemName = useProjectsStore((s) => {
    const source = s.projects[projectId];
    return (source && findItem(source, itemId)?.name) ?? '';
  });
  const [choice, setChoice] = useState<string | null>(null);
  const [folder, setFolder] = useState<{ projectId: string; folderId: string } | null>(null);
  const [places, setPlaces] = useState<Places | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const projectOptions = useMemo<ListOption[]>(() => {
    const names = new Map(summaries.map((s) => [s.id, s.name]));
    return itemTransferTargets(summaries, workspaces, projectId).map((t) => ({ value: t.projectId, label: names.get(t.projectId) ?? '', group: t.group }));
  }, [summaries, workspaces, projectId]);
  // The user's choice while it is still a target, else the first target.
  const chosen = (choice !== null && projectOptions.some((o) => o.value === choice) ? choice : projectOptions[0]?.value) ?? null;

  useLatestEffect(
    (latest) => {
      if (chosen === null) return;
      // The store's open answers a failure as null, its error set.
      void useProjectsStore
        .getState()
        .open(chosen)
        .then(latest((project: Project | null) => setPlaces({ projectId: chosen, project, error: project ? null : (useProjectsStore.getState().error ?? LOAD_FAILED) })));
    },
    [chosen],
  );

  const target = places?.projectId === chosen ? places.project : null;
  const placeOptions = useMemo<ListOption[]>(
    () => (target ? placesOf(target).map((place) => ({ value: place.folderId ?? ROOT, label: place.label })) : []),
    [target],
  );
  const folderId = folder?.projectId === chosen && placeOptions.some((o) => o.value === folder.folderId) ? folder.folderId : ROOT;
  const loadError = places?.projectId === chosen ? places.error : null;

  const submit = async () => {
    if (busy || chosen === null || !target) return;
    setBusy(true);
    setError(null);
    if (await moveToOtherProject(projectId, itemId, chosen, folderId === ROOT ? null : folderId)) {
      onClose();
      return;
    }
    setError(useProjectsStore.getState().error ?? MOVE_FAILED);
    setBusy(false);
  };

  const title = `Move “${itemName}” to another project`;
  return (
    <Sheet label={title} onClose={onClose}>
      <form
        className="move-item-sheet"
        onSubmit={(event: FormEvent) => {
          event.preventDefault();
          void submit();
        }}
      >
        <h2>{title}</h2>
        <label className="field">
          <span>Into project</span>
          <ListSelect label="Into project" value={chosen ?? ''} options={projectOptions} onChoose={setChoice} />
        </label>
        <label className="field">
          <span>Into folder</span>
          <ListSelect
            label="Into folder"
            value={folderId}
            options={target ? placeOptions : [{ value: ROOT, label: loadError ? '' : 'Loading…' }]}
            disabled={!target}
            onChoose={(id) => chosen !== null && setFolder({ projectId: chosen, folderId: id })}
          />
        </label>
        {(error ?? loadError) && <p role="alert">{error ?? loadError}</p>}
        <div className="sheet-actions">
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={busy || !target}>
            Move
          </button>
        </div>
      </form>
    </Sheet>
  );
}
