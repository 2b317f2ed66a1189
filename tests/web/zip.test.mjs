// zip.test.mjs - the archive of the web page's Save all link (web/zip.js) on
// its own, read by the system's unzip: the browser tests save archives of a
// few and of 110 card files through the page; these are the ones a browser
// would take minutes to make.
//
//   node --test tests/web/zip.test.mjs
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import vm from 'node:vm';
import { root, scratchDir } from './browser.mjs';

const zipArchive = vm.runInNewContext(`${fs.readFileSync(path.join(root, 'web/zip.js'), 'utf8')}\nzipArchive`,
  { Blob, TextEncoder });

const unzip = (...args) => spawnSync('unzip', args, { encoding: 'utf8', maxBuffer: 1 << 28, env: { ...process.env, LC_ALL: 'C.UTF-8' } });

test('more than 65,535 card files: every one in the archive, counted by its ZIP64 end records', async () => {
  const dir = scratchDir('zip64');
  try {
    const parts = Array.from({ length: 65537 }, (_, i) => {
      const bytes = Buffer.from(`MGC card file ${i + 1}`);
      return { name: `parish-${i + 1}.crd`, bytes, blob: new Blob([bytes]) };
    });
    const zip = path.join(dir, 'parish.zip');
    fs.writeFileSync(zip, Buffer.from(await zipArchive(parts, new Date(2026, 0, 2, 3, 4, 6)).arrayBuffer()));
    const t = unzip('-t', zip);
    assert.equal(t.status, 0, t.stdout.slice(-2000) + t.stderr);
    assert.match(t.stdout, /No errors detected in compressed data/);
    assert.deepEqual(unzip('-Z1', zip).stdout.split('\n').filter(Boolean), parts.map((p) => p.name));
    for (const i of [0, 65535, 65536]) assert.equal(unzip('-p', zip, parts[i].name).stdout, `MGC card file ${i + 1}`);
    assert.equal(unzip('-Z', '-T', zip, parts[65536].name).stdout.split(/\s+/)[6], '20260102.030406', 'the local time given');
  } finally {
    fs.rmSync(dir, { recursive: true });
  }
});
