// Small answer records of the command channel.

import type { Example, Uuid } from './document';

export interface AppInfo {
  version: string;
  platform: string;
}

export interface SavedExample {
  example: Example;
  maskedPaths: string[];
}

export type LocalScope = 'globals' | 'project' | 'environment';
export type DataFormat = 'csv' | 'json';
export type SnippetLanguage = 'curl' | 'php';

// Variable key to current value.
export type LocalValues = Record<string, string>;

export type { Uuid };
