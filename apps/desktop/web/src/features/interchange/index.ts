// The import and export sheets.
export { ImportSheet } from './ImportSheet';
export { ExportSheet, EXPORT_HINT } from './ExportSheet';
