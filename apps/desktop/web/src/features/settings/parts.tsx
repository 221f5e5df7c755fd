// Pieces both settings views show, and the way both follow the store.

import { useEffect } from 'react';
import type { Scripts } from '../../model';
import { sameJson } from '../../state';
import { platformText, TextInput, tooltip } from '../../toolkit';
import { AuthEditor, CodeEditor, MarkdownEditor } from '../editing';
import { effectiveSettings, settingsEdited } from './settingsState';
import type { FolderSettings, SettingsState } from './settingsState';

export const VIEWER_HINT = 'You’re a viewer in this workspace.';

// Untouched settings take a newer stored version silently; edited ones are
// told (conflict) and may let their edits go (adopt). `stored` is none
// while there is nothing in the store to follow.
export function useFollowStore<T extends FolderSettings, S extends SettingsState<T>>(
  stored: T | undefined,
  state: S,
  update: (change: (s: S) => S) => void,
): { conflict: boolean; adopt: () => void } {
  const edited = settingsEdited(state);
  const moved = stored !== undefined && !sameJson(stored, state.baseline);
  useEffect(() => {
    if (stored && !edited && moved) update((s) => ({ ...s, baseline: stored, edit: stored }));
  });
  return {
    conflict: stored !== undefined && edited && moved && !sameJson(stored, effectiveSettings(state.edit, state.baseline)),
    adopt: () => stored && update((s) => ({ ...s, baseline: stored, edit: stored, status: null })),
  };
}

export interface NameFieldsProps {
  edit: FolderSettings;
  // "Project" or "Folder".
  owner: string;
  authLabel: string;
  allowInherit: boolean;
  readOnly: boolean;
  onChange: (fields: Partial<FolderSettings>) => void;
}

// Name, description and auth.
export function NameFields({ edit, owner, authLabel, allowInherit, readOnly, onChange }: NameFieldsProps) {
  return (
    <>
      <label className="field">
        <span>Name</span>
        <TextInput aria-label="Name" value={edit.name} disabled={readOnly} onText={(name) => onChange({ name })} />
      </label>
      <div className="field">
        <span>Description</span>
        <MarkdownEditor label={`${owner} description`} value={edit.description} readOnly={readOnly} onChange={(description) => onChange({ description })} />
      </div>
      <div className="field">
        <span>{authLabel}</span>
        <AuthEditor auth={edit.auth} allowInherit={allowInherit} readOnly={readOnly} onChange={(auth) => onChange({ auth })} />
      </div>
    </>
  );
}

export function ScriptEditor({ pre, scripts, readOnly, onChange }: { pre: boolean; scripts: Scripts; readOnly: boolean; onChange: (scripts: Scripts) => void }) {
  return (
    <CodeEditor
      key={pre ? 'pre' : 'post'}
      label={pre ? 'Pre-request script' : 'Post-response script'}
      language="javascript"
      value={pre ? scripts.preRequest : scripts.test}
      readOnly={readOnly}
      onChange={(text) => onChange(pre ? { ...scripts, preRequest: text } : { ...scripts, test: text })}
    />
  );
}

export function SaveActions({ status, disabled, onSave }: { status: string | null; disabled: boolean; onSave: () => void }) {
  return (
    <div className="settings-actions">
      <span role="status">{status}</span>
      <button type="button" className="primary" title={tooltip(`Save (${platformText('⌘S', 'Ctrl+S')})`)} disabled={disabled} onClick={onSave}>
        Save settings
      </button>
    </div>
  );
}
