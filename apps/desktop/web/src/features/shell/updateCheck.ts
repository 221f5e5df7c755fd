// The update check: once automatically at start, where only an update is
// worth a dialog, and from the menu, where every outcome is told.

import { checkForUpdate, openExternal } from '../../commands';
import { errorMessage } from '../../platform';
import { askConfirm, showMessage } from '../../toolkit';

export async function checkForUpdates(manual: boolean): Promise<void> {
  let info;
  try {
    info = await checkForUpdate();
  } catch (failure) {
    if (manual) await showMessage(errorMessage(failure), 'Couldn’t check for updates', 'warning').catch(() => {});
    return;
  }
  try {
    if (!info.updateAvailable) {
      if (manual) await showMessage(`You have Quorvane ${info.currentVersion}, the newest version.`, 'You’re up to date', 'info');
      return;
    }
    const download = await askConfirm(
      `Quorvane ${info.latestVersion} is available. You have ${info.currentVersion}. Download opens the download page in your browser; install the new version from there as before.`,
      'Update available',
      'info',
      'Download',
      'Later',
    );
    if (download) await openExternal(info.downloadUrl);
  } catch {
    // A dialog or browser that fails leaves nothing to tell.
  }
}
