import { useProjectsStore } from '../../state';
import { LayersIcon, useShownMark } from '../../toolkit';

export const WELCOME_SHOWN_MARK = 'quorvane:welcome-shown';

export function WelcomeView({ onCreate, onImport }: { onCreate: () => void; onImport: () => void }) {
  const error = useProjectsStore((s) => s.error);
  useShownMark(WELCOME_SHOWN_MARK);
  return (
    <section className="empty-state" aria-label="No projects">
      <span className="empty-state-icon">
        <LayersIcon />
      </span>
      <h2>No projects yet</h2>
      <p className="hint">Create a project for your requests, or import a Quorvane or Postman file.</p>
      {error && <p role="alert">{error}</p>}
      <div className="empty-state-actions">
        <button type="button" className="primary" onClick={onCreate}>
          Create project
        </button>
        <button type="button" onClick={onImport}>
          Import…
        </button>
      </div>
    </section>
  );
}
