// The authentication of a request, folder or project: a type, and the
// fields of that type.

import type { ApiKeyLocation, Auth } from '../../model';
import { TextInput } from '../../toolkit';

export interface AuthEditorProps {
  auth: Auth;
  onChange: (auth: Auth) => void;
  allowInherit: boolean;
  readOnly?: boolean;
}

type AuthType = Auth['type'];

const TYPES: [AuthType, string][] = [
  ['inherit', 'Inherit from parent'],
  ['noAuth', 'No auth'],
  ['bearer', 'Bearer token'],
  ['basic', 'Basic auth'],
  ['apiKey', 'API key'],
];

// A type's empty value: nothing of the earlier type is carried over.
export function emptyAuth(type: AuthType): Auth {
  switch (type) {
    case 'bearer':
      return { type, token: '' };
    case 'basic':
      return { type, username: '', password: '' };
    case 'apiKey':
      return { type, key: '', value: '', location: 'header' };
    default:
      return { type };
  }
}

export function AuthEditor({ auth, onChange, allowInherit, readOnly = false }: AuthEditorProps) {
  const types = allowInherit ? TYPES : TYPES.filter(([type]) => type !== 'inherit');
  // Shown as "No auth" where inheriting is not offered; the value itself
  // changes only when the user picks a type.
  const shown: AuthType = !allowInherit && auth.type === 'inherit' ? 'noAuth' : auth.type;
  const text = (name: string, value: string, change: (v: string) => Auth, type = 'text') => (
    <label className="field">
      <span>{name}</span>
      <TextInput type={type} aria-label={name} value={value} readOnly={readOnly} onText={(v) => onChange(change(v))} />
    </label>
  );

  return (
    <div className="auth-editor">
      <label className="field">
        <span>Auth type</span>
        <select aria-label="Auth type" value={shown} disabled={readOnly} onChange={(e) => onChange(emptyAuth(e.target.value as AuthType))}>
          {types.map(([type, name]) => (
            <option key={type} value={type}>
              {name}
            </option>
          ))}
        </select>
      </label>
      {auth.type === 'inherit' && allowInherit && <p className="hint">Uses the auth of the parent folder or project.</p>}
      {auth.type === 'bearer' && text('Token', auth.token, (token) => ({ ...auth, token }))}
      {auth.type === 'basic' && (
        <>
          {text('Username', auth.username, (username) => ({ ...auth, username }))}
          {text('Password', auth.password, (password) => ({ ...auth, password }), 'password')}
        </>
      )}
      {auth.type === 'apiKey' && (
        <>
          {text('Key', auth.key, (key) => ({ ...auth, key }))}
          {text('Value', auth.value, (value) => ({ ...auth, value }))}
          <label className="field">
            <span>Add to</span>
            <select aria-label="Add to" value={auth.location} disabled={readOnly} onChange={(e) => onChange({ ...auth, location: e.target.value as ApiKeyLocation })}>
              <option value="header">Header</option>
              <option value="query">Query params</option>
            </select>
          </label>
        </>
      )}
    </div>
  );
}
