import { useEffect, useState } from 'react';
import { appInfo, errorMessage } from './lib/commands.js';

// The first screen of the interface: asks the core who it is and shows the
// answer in the status bar. The views of the interface grow from here.
export function App() {
  const [info, setInfo] = useState(null);
  const [infoError, setInfoError] = useState(null);

  useEffect(() => {
    let live = true;
    appInfo()
      .then((answer) => live && setInfo(answer))
      .catch((failure) => live && setInfoError(errorMessage(failure)));
    return () => {
      live = false;
    };
  }, []);

  return (
    <div className="shell">
      <main className="shell-content">
        <section className="empty-state" aria-label="Welcome">
          <h1>Quorvane</h1>
          <p>A desktop client for HTTP APIs.</p>
        </section>
      </main>
      <footer className="shell-status">
        {info && (
          <span className="shell-status-info">
            Quorvane {info.version} · {info.platform}
          </span>
        )}
        <span className="shell-status-spacer" />
        {infoError && <span className="shell-status-error">Could not reach the app backend: {infoError}</span>}
      </footer>
    </div>
  );
}
