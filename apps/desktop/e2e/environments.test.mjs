// Current values: this machine's own values of variables, kept apart
// from the documents, outlive a restart of the program.

import { test } from 'node:test';
import { freshDirs, launch, useDisplay } from './harness.mjs';
import { choose, css, invoke, press, typeInto, valueOf } from './requestSteps.mjs';
import { waitFor } from './webdriver.mjs';

const display = useDisplay();

test('a current value outlives a restart', async () => {
  const dirs = freshDirs('current-value');
  const first = await launch(display(), 'current-value', { keepDirs: dirs });
  try {
    await first.status();
    const project = await invoke(first, 'create_project', { name: 'Shop' });
    await invoke(first, 'save_environment', {
      environment: { id: '0190a000-0000-7000-8000-000000000001', name: 'Local', projectId: project.id, variables: [{ key: 'token', value: 'initial', enabled: true, secret: false }], verifyTls: true },
    });
    await first.session.navigate('quorvane://localhost/');
    await first.status();
    await choose(first, 'Environment', 'Manage environments…');
    await press(first, '.env-nav-item', 'Local');
    await typeInto(first, css('Variable 1 current value'), 'mine');
    await press(first, 'button', 'Save environment');
    await first.session.waitForText('[role="status"]', 'Saved');
  } finally {
    await first.quit();
  }
  const second = await launch(display(), 'current-value', { keepDirs: dirs });
  try {
    await second.status();
    await choose(second, 'Environment', 'Manage environments…');
    await press(second, '.env-nav-item', 'Local');
    await waitFor('the current value', async () => (await valueOf(second, css('Variable 1 current value'))) === 'mine');
  } finally {
    await second.close();
  }
});
