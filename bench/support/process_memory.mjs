// The memory of a program and the engine's processes under it, as the
// benchmarks that drive the real program report it: the footprint, every
// resident page counted once however many of the processes map it (the
// union of the pages in /proc/<pid>/pagemap; this needs root), besides
// their summed PSS and each one's RSS by its name.

import { closeSync, openSync, readFileSync, readSync, readdirSync } from 'node:fs';

const PAGE = 4096;

export function stat(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return text.slice(text.lastIndexOf(')') + 2).split(' ');
}

export function descendants(pid) {
  const all = [];
  const walk = (p) => {
    all.push(p);
    for (const entry of readdirSync('/proc')) {
      if (!/^\d+$/.test(entry)) continue;
      try {
        if (Number(stat(entry)[1]) === p) walk(Number(entry));
      } catch {
        // Gone meanwhile.
      }
    }
  };
  walk(pid);
  return all;
}

// The page frames of a process's resident pages, added to `frames`: only
// mappings with resident pages are read, 64 Ki pages at a time.
function addFrames(pid, frames) {
  const ranges = [];
  for (const block of readFileSync(`/proc/${pid}/smaps`, 'utf8').split(/\n(?=[0-9a-f]+-[0-9a-f]+ )/)) {
    const range = /^([0-9a-f]+)-([0-9a-f]+) /.exec(block);
    const rss = /^Rss:\s+(\d+)/m.exec(block);
    if (range && rss && Number(rss[1]) > 0) ranges.push([parseInt(range[1], 16) / PAGE, parseInt(range[2], 16) / PAGE]);
  }
  const fd = openSync(`/proc/${pid}/pagemap`, 'r');
  const chunk = Buffer.alloc(8 * 65536);
  try {
    for (const [first, end] of ranges) {
      for (let page = first; page < end; page += 65536) {
        const count = Math.min(65536, end - page);
        const read = readSync(fd, chunk, 0, count * 8, page * 8);
        for (let at = 0; at + 8 <= read; at += 8) {
          const high = chunk.readUInt32LE(at + 4);
          if ((high & 0x80000000) === 0) continue; // not present
          const frame = (high & 0x7fffff) * 2 ** 32 + chunk.readUInt32LE(at);
          if (frame === 0) throw new Error('pagemap shows no page frames: the benchmark needs root');
          frames.add(frame);
        }
      }
    }
  } finally {
    closeSync(fd);
  }
}

// { footprint, pss } in MiB, `processes`: each one's RSS in MiB by name,
// and `each`: every process as { pid, name, rss, pss } (MiB) with `started`,
// its start in clock ticks since boot (two processes of one name, such as
// the engine's web processes, told apart by which came first).
export function memory(pid) {
  const processes = {};
  const each = [];
  const frames = new Set();
  let pss = 0;
  for (const p of descendants(pid)) {
    try {
      const name = readFileSync(`/proc/${p}/comm`, 'utf8').trim();
      const rollup = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      const kb = (key) => Number(new RegExp(`^${key}:\\s+(\\d+)`, 'm').exec(rollup)?.[1] ?? 0);
      addFrames(p, frames);
      pss += kb('Pss') / 1024;
      processes[name] = Math.round(kb('Rss') / 1024);
      each.push({ pid: p, name, rss: kb('Rss') / 1024, pss: kb('Pss') / 1024, started: Number(stat(p)[19]) });
    } catch (error) {
      if (error.code !== 'ENOENT' && error.code !== 'ESRCH') throw error;
    }
  }
  return { footprint: (frames.size * PAGE) / 2 ** 20, pss, processes, each };
}
