// The document records as the core writes them (camelCase keys, tags as
// written). Members the core may leave out when reading have `?`; what it
// always writes is required. Ids are UUID text.

export type Uuid = string;

export type FormFieldKind = 'text' | 'file';

// A header, query or form row. "type" appears only for file rows and "src"
// only when set.
export interface KeyValue {
  key: string;
  value: string;
  enabled: boolean;
  description: string;
  type?: FormFieldKind;
  src?: string;
}

export type BodyLanguage = 'json' | 'text' | 'xml' | 'html' | 'javascript';

export type Body =
  | { mode: 'none' }
  | { mode: 'raw'; content: string; language: BodyLanguage }
  | { mode: 'urlEncoded'; fields: KeyValue[] }
  | { mode: 'formData'; fields: KeyValue[] };

export type ApiKeyLocation = 'header' | 'query';

export type Auth =
  | { type: 'inherit' }
  | { type: 'noAuth' }
  | { type: 'bearer'; token: string }
  | { type: 'basic'; username: string; password: string }
  | { type: 'apiKey'; key: string; value: string; location: ApiKeyLocation };

export interface Scripts {
  preRequest: string;
  test: string;
}

export interface Variable {
  id?: Uuid;
  key: string;
  value: string;
  enabled: boolean;
  secret: boolean;
}

export interface Environment {
  id: Uuid;
  name: string;
  projectId?: Uuid | null;
  variables: Variable[];
  verifyTls: boolean;
}

export interface ExampleRequest {
  method: string;
  url: string;
  headers: KeyValue[];
  body: Body;
}

export interface Example {
  id: Uuid;
  name: string;
  request: ExampleRequest;
  status: number;
  headers: KeyValue[];
  body: string;
  // RFC 3339 date-time text.
  savedAt: string;
}

export type TlsVerification = 'inherit' | 'on' | 'off';

export interface RequestItem {
  id: Uuid;
  name: string;
  description: string;
  method: string;
  url: string;
  headers: KeyValue[];
  body: Body;
  auth: Auth;
  scripts: Scripts;
  examples: Example[];
  tlsVerification: TlsVerification;
  // The older form of the TLS setting, still read: false means "off".
  verifyTls?: boolean;
}

export interface Folder {
  id: Uuid;
  name: string;
  description: string;
  auth: Auth;
  scripts: Scripts;
  items: Item[];
}

export type Item = ({ type: 'folder' } & Folder) | ({ type: 'request' } & RequestItem);

export interface Project {
  id: Uuid;
  name: string;
  description: string;
  variables: Variable[];
  auth: Auth;
  scripts: Scripts;
  items: Item[];
}

// One row of the project list.
export interface ProjectSummary {
  id: Uuid;
  name: string;
  workspaceId: Uuid | null;
}
