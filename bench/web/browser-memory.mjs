// @file browser-memory.mjs
// @brief The memory the benches' browser holds: the resident bytes of all its processes, read from /proc.
import { readFileSync, readdirSync } from 'node:fs';

/// The resident bytes of `browser`'s processes: the one started with its profile and all under it.
export function browserResident(browser) {
  const parents = new Map();
  let root = null;
  for (const entry of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(entry, stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!root && readFileSync(`/proc/${entry}/cmdline`, 'utf8').includes(`--user-data-dir=${browser.profile}`)) {
        root = entry;
      }
    } catch {
      // a process that has ended meanwhile
    }
  }
  let bytes = 0;
  for (const pid of parents.keys()) {
    let up = pid;
    while (up && up !== root && up !== '0') up = parents.get(up);
    if (up !== root) continue;
    try {
      const rss = readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+) kB/);
      if (rss) bytes += Number(rss[1]) * 1024;
    } catch {
      // ended meanwhile
    }
  }
  return bytes;
}
