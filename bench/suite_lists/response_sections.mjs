// The response viewer's Headers and Request sections beside the suite
// lists, in a program of their own with answers from the loopback test
// server: for each count, the ms from a press on the section's tab to the
// first frame showing it (median of the rounds) and the page's memory (the
// RSS of every web process) with it shown.
//   - Headers: an answer of that many headers "h: N"; the HTTP client
//     takes 300 KB of headers, so the largest count is about 29,000.
//   - Request: a request sent with that many headers, and one whose body
//     is one line of that many KB (up to 20 MB).

import { launch, startTestServer } from '../../apps/desktop/e2e/harness.mjs';
import { sendAndTime, showSectionAndTime } from '../../apps/desktop/e2e/responseSteps.mjs';
import { reload, requestItem, seedProject, treeRow } from '../../apps/desktop/e2e/steps.mjs';
import { pageMemory } from '../../apps/desktop/e2e/suiteSteps.mjs';

// About the most headers the HTTP client takes in one answer.
const MOST_ANSWER_HEADERS = 29000;
const BODY_KB = { 100: 1, 10000: 5 << 10, 100000: 20 << 10 };

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const fixed = (v) => v.toFixed(0);
const id = (n) => `0190c000-0000-7000-8000-${String(n).padStart(12, '0')}`;

export async function benchResponseSections(display, counts, rounds) {
  const server = await startTestServer();
  const app = await launch(display, 'bench-response-sections');
  try {
    await app.status();
    const cases = [];
    for (const [n, count] of counts.entries()) {
      const headers = Math.min(count, MOST_ANSWER_HEADERS);
      const kb = BODY_KB[count] ?? Math.min(20 << 10, Math.ceil(count / 5));
      cases.push(
        { section: 'headers', what: `${headers} answer headers`, name: `Headers ${headers}`, shown: '.response-headers tbody tr', item: { ...requestItem(id(3 * n), `Headers ${headers}`), url: `${server.url}/headers?n=${headers}` } },
        {
          section: 'request',
          what: `${count} sent headers`,
          name: `Sent headers ${count}`,
          shown: '.response-request pre',
          // A query parameter: the request opens on Params, not on its headers.
          item: { ...requestItem(id(3 * n + 1), `Sent headers ${count}`), url: `${server.url}/json?sent=headers`, headers: Array.from({ length: count }, (_, i) => ({ key: `X-${i}`, value: 'v', enabled: true, description: '' })) },
        },
        {
          section: 'request',
          what: `a sent body of ${kb} KB on one line`,
          name: `Sent body ${kb}`,
          shown: '.response-request pre',
          item: { ...requestItem(id(3 * n + 2), `Sent body ${kb}`, 'POST'), url: `${server.url}/json?sent=body`, body: { mode: 'raw', language: 'text', content: 'x'.repeat(kb << 10) } },
        },
      );
    }
    await seedProject(app, 'Sections', cases.map((c) => c.item));
    await reload(app);
    for (const c of cases) {
      await (await treeRow(app, `${c.item.method} ${c.name}`)).click();
      await app.session.waitForElement(`[role=tab][aria-selected="true"][aria-label="${c.item.method} ${c.name}"]`);
      await app.session.waitForElement('.send-button:not([disabled])');
      await sendAndTime(app, '.response-viewer .tab-strip', { timeoutMs: 600000 });
      const times = [];
      for (let round = 0; round < rounds; ++round) {
        if (round > 0) await showSectionAndTime(app, 'body', '.response-body', { timeoutMs: 600000 });
        times.push(await showSectionAndTime(app, c.section, c.shown, { timeoutMs: 600000 }));
      }
      c.ms = median(times);
      c.page = pageMemory(app);
      console.log(`${c.section}, ${c.what}: shown ${times.map(fixed).join(', ')} ms after its tab; page ${fixed(c.page)} MiB`);
    }
    console.log(`response sections, medians of ${rounds}:`);
    for (const c of cases) console.log(`  ${c.section}, ${c.what}: shown ${fixed(c.ms)} ms after its tab, page ${fixed(c.page)} MiB`);
    const met = ['answer headers', 'sent headers', 'sent body'].every((what) => {
      const of = cases.filter((c) => c.what.includes(what));
      return of.at(-1).ms <= 3 * of[0].ms + 100;
    });
    console.log(`  goal: the largest shown within 3× (+100 ms) of the smallest for each: ${met ? 'met' : 'missed'}`);
  } finally {
    await app.close().catch(() => {});
    server.stop();
  }
}
