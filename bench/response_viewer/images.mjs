// The response viewer's Image view, in the real program: the resident
// memory of the web process with a 48 × 32 PNG shown, then with one whose
// header asks for 16000 × 16000 pixels (a few kilobytes, a gigabyte if it
// were decoded), then 20000 × 20000; and the peak at the end. Goal: the
// large images leave the web process as large as the small one did.

import { launch, memoryOf, webProcesses } from '../../apps/desktop/e2e/harness.mjs';
import { reload, requestItem, seedProject, treeRow } from '../../apps/desktop/e2e/steps.mjs';
import { waitFor } from '../../apps/desktop/e2e/webdriver.mjs';

const GROWTH_GOAL_MIB = 64;

export async function benchImages(display, url) {
  const app = await launch(display, 'response-viewer-bench-images');
  try {
    await app.status();
    const cases = [
      { name: '48 × 32', path: '/png', shown: '.response-image figcaption' },
      { name: '16000 × 16000', path: '/blank-png?width=16000&height=16000', shown: '.response-body .response-empty' },
      { name: '20000 × 20000', path: '/blank-png?width=20000&height=20000', shown: '.response-body .response-empty' },
    ];
    await seedProject(
      app,
      'Bench images',
      cases.map((c, i) => ({ ...requestItem(`0190a000-0000-7000-8000-00000000be2${i}`, `Image ${c.name}`), url: `${url}${c.path}` })),
    );
    await reload(app);
    const [web] = webProcesses(app.pid);
    if (!web) throw new Error('no web process found');
    const rss = [];
    for (const c of cases) {
      await (await treeRow(app, `GET Image ${c.name}`)).click();
      await (await app.session.waitForElement('.send-button:not([disabled])')).click();
      const text = await waitFor(`the ${c.name} image shown`, () => app.session.execute('return document.querySelector(arguments[0])?.textContent ?? null;', c.shown));
      await app.roundTrip();
      rss.push(memoryOf(web).rss);
      console.log(`images: ${c.name} shown ("${text}"), web process ${rss.at(-1).toFixed(0)} MiB`);
    }
    const growth = Math.max(...rss.slice(1)) - rss[0];
    console.log(
      `images: web process ${rss[0].toFixed(0)} MiB with the small image, ${rss.slice(1).map((r) => r.toFixed(0)).join(' and ')} MiB with the large ones, ` +
        `peak ${memoryOf(web).hwm.toFixed(0)} MiB; goal: growth under ${GROWTH_GOAL_MIB} MiB: ${growth < GROWTH_GOAL_MIB ? 'met' : 'missed'} (${Math.max(0, growth).toFixed(0)} MiB)`,
    );
  } finally {
    await app.close().catch(() => {});
  }
}
