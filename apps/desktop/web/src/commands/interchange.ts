import type { Project, Uuid } from '../model';
import { call } from './call';

// json is the chosen file's text.
export const importPostman = (json: string) => call<Project>('import_postman', { json });
export const importNative = (json: string) => call<Project>('import_native', { json });
export const exportNative = (id: Uuid) => call<string>('export_native', { id });
