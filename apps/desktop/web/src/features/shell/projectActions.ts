// What ties the projects store, the tabs store and the core together for
// the shell's menus and buttons. Actions that wait before they open
// something first check that the same project is still selected.

import { findItem, replaceItem } from '../../model';
import type { Item, RequestItem } from '../../model';
import { activeTab, addItem, requestsWithTabs, selectTab, useProjectsStore, useTabsStore } from '../../state';
import type { NewItemKind, ProjectViewKind } from '../../state';
import { confirmDelete, holdTyping, typedIn } from '../../toolkit';
import type { TypingHold } from '../../toolkit';

const projects = useProjectsStore;
const tabs = useTabsStore;

export const REQUEST_GONE = 'This request no longer exists';

const stillSelected = (projectId: string) => projects.getState().currentId === projectId;

export async function openRequest(projectId: string, requestId: string): Promise<void> {
  const project = await projects.getState().open(projectId);
  if (!project || !stillSelected(projectId)) return;
  const item = findItem(project, requestId);
  if (item?.type === 'request') tabs.getState().open(projectId, item);
}

// The edited request replaces the stored one, with the examples the stored
// one has now: examples are saved on their own.
export async function saveRequest(projectId: string, edited: RequestItem): Promise<boolean> {
  const cached = projects.getState().projects[projectId];
  if (cached && findItem(cached, edited.id)?.type !== 'request') throw REQUEST_GONE;
  const stored = await projects.getState().update(projectId, (p) => {
    const current = findItem(p, edited.id);
    return replaceItem(p, { ...edited, type: 'request', examples: current?.type === 'request' ? current.examples : edited.examples } as Item);
  });
  return stored !== null;
}

// The stored requests taken into the open tabs, with every key typed so far
// in their edits (an edited tab keeps its edits).
async function takeStored(projectId: string) {
  await typedIn();
  tabs.getState().syncSaved(projectId, requestsWithTabs(projectId));
}

export async function afterExampleSaved(projectId: string): Promise<void> {
  if (await projects.getState().refresh(projectId)) await takeStored(projectId);
}

export async function deleteExample(projectId: string, requestId: string, exampleId: string): Promise<boolean> {
  const cached = projects.getState().projects[projectId];
  const request = cached && findItem(cached, requestId);
  if (request?.type !== 'request') return false;
  const stored = await projects.getState().update(projectId, (p) =>
    replaceItem(p, { ...request, examples: request.examples.filter((e) => e.id !== exampleId) }),
  );
  if (stored) await takeStored(projectId);
  return stored !== null;
}

export async function openProjectView(kind: ProjectViewKind, projectId: string): Promise<void> {
  if ((await projects.getState().open(projectId)) && stillSelected(projectId)) tabs.getState().openView({ kind, projectId });
}

// The keys held for a request just made go into its URL once its field has
// the focus, which then shows them and takes the keys after them itself;
// or sooner, when the user presses somewhere or the request's tab is no
// longer the one shown (the field would never take the focus then).
function typeIntoUrlOf(requestId: string, typing: TypingHold) {
  const put = () => {
    unsubscribe();
    window.removeEventListener('mousedown', put, true);
    const tab = selectTab(requestId)(tabs.getState());
    const before = tab?.kind === 'request' ? tab.draft.url : null;
    const url = typing.onto(before ?? '');
    if (before !== null && url !== before) tabs.getState().updateDraft(requestId, (r) => ({ ...r, url }));
  };
  const unsubscribe = tabs.subscribe((s) => {
    if (s.focusUrlOf !== requestId || activeTab(s)?.key !== requestId) put();
  });
  window.addEventListener('mousedown', put, true);
}

// At the project's root; a new request opens, ready for its URL. The keys
// typed from the moment it is asked for are its URL's: while it is being
// made and while its editor loads (the first time, with the views of
// tabs) they wait, so that none goes to what had the focus before.
export async function addToRoot(projectId: string, kind: NewItemKind): Promise<void> {
  const typing = kind === 'request' ? holdTyping() : null;
  let made: string | null = null;
  try {
    const item = await addItem(projects, projectId, null, kind);
    if (item?.type === 'request' && stillSelected(projectId)) {
      tabs.getState().openMade(projectId, item);
      made = item.id;
    }
  } finally {
    if (typing && made !== null) typeIntoUrlOf(made, typing);
    else typing?.onto('');
  }
}

export async function renameProject(projectId: string, name: string): Promise<boolean> {
  if (!(await projects.getState().open(projectId))) return false;
  return (await projects.getState().update(projectId, (p) => ({ ...p, name }))) !== null;
}

// Asks first; a failing dialog rejects for the caller to show.
export async function deleteProject(projectId: string): Promise<void> {
  const summary = projects.getState().summaries.find((s) => s.id === projectId);
  const name = summary?.name ?? projects.getState().projects[projectId]?.name ?? '';
  if (!(await confirmDelete({ kind: 'project', name, shared: summary?.workspaceId != null }))) return;
  if (await projects.getState().remove(projectId)) tabs.getState().closeProject(projectId);
}
