// Addresses that are settings of the build: a build may set them through
// the page's VITE_QUORVANE_* variables; these are the vendor's own.

const env = import.meta.env;

export const IMPRINT_URL = env.VITE_QUORVANE_IMPRINT_URL || 'https://quorvane.com/impressum';
export const PRIVACY_URL = env.VITE_QUORVANE_PRIVACY_URL || 'https://quorvane.com/datenschutz';
// The example shown in the sign-in sheet's empty Server URL field.
export const SERVER_URL_EXAMPLE = env.VITE_QUORVANE_SERVER_EXAMPLE || 'https://sync.example.com';
