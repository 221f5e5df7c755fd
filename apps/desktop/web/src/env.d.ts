// The build variables the page reads (Vite puts them on import.meta.env).
interface ImportMetaEnv {
  readonly VITE_QUORVANE_IMPRINT_URL?: string;
  readonly VITE_QUORVANE_PRIVACY_URL?: string;
  readonly VITE_QUORVANE_SERVER_EXAMPLE?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
