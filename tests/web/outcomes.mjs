// outcomes.mjs - what the page says about a run, and what it offers next, in
// any browser: page.test.mjs runs these tests in Chromium, firefox.test.mjs in
// Firefox.
//
// pageTests(openTab, options) declares them; openTab() opens the page in a new
// tab of the browser under test (see open() and openFirefox() in browser.mjs),
// and `options.native(file, args)`, when given, runs the program on a copy of
// the file: { status, messages, files }.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import {
  choose, convert, convertAsSet, cp1252, exportForms, filesIn, programExports, retry, root, save, saveQuickly,
  scratchDir,
} from './browser.mjs';

const golden = path.join(root, 'tests/golden');
const sample = path.join(root, 'examples/stmarks.txt');
const damaged = path.join(golden, 'no-separator-after-some-cards/in/in.txt');
const over599 = path.join(golden, 'more-than-599-cards/in/in.txt');
// A printout with accented letters in Windows-1252: saved again as UTF-8, and
// read as UTF-8, it gives the same card file.
const accented = path.join(golden, 'accents-in-windows-1252');

// Messages as the page shows them hold no control character but line ends:
// the bytes of a file that is no text come out as U+FFFD.
const controls = /[\x00-\x09\x0b-\x1f\x7f-\x9f]/;

// The number of cards a card file's header gives, and its index lines.
const cardCount = (bytes) => bytes.readUInt16LE(3);
const indexLines = (bytes) => Array.from({ length: cardCount(bytes) }, (_, k) => {
  const text = bytes.subarray(5 + 52 * k + 11, 5 + 52 * (k + 1));
  return text.subarray(0, text.indexOf(0)).toString('latin1');
});

// A directory of `n` households of a surname and a head each, 60 to a page.
function directory(n) {
  const lines = [];
  const heading = (p) => ['        GRACE FELLOWSHIP CHURCH', '          Membership Directory', '            December 2026',
    `               Page ${p}`, 'SURNAME/ADDRESS/PHONE          HEAD/SPOUSE    CHILDREN', '='.repeat(56)];
  for (let h = 0; h < n; h++) {
    if (h % 60 === 0) {
      if (h) lines.push('Church use only: ____ checked ____ updated');
      lines.push(...heading(h / 60 + 1));
    }
    lines.push(`FAMILY${String(h).padStart(5, '0')}`.padEnd(31) + `Head${h}`, `  ${'-'.repeat(48)}`);
  }
  lines.push('Church use only: ____ checked ____ updated');
  return lines.join('\r\n') + '\r\n';
}

// Files that are no directory printout, and printouts an editor saved again as
// UTF-8 without a byte-order mark, written into `dir`.
function fixtures(dir) {
  const write = (name, bytes) => {
    fs.writeFileSync(path.join(dir, name), bytes);
    return path.join(dir, name);
  };
  let seed = 7;  // the same bytes on every run
  const noise = Buffer.alloc(4096, 0).map(() => (seed = (seed * 1103515245 + 12345) >>> 0) >>> 24);
  const accents = cp1252.decode(fs.readFileSync(path.join(accented, 'in/stmarks.txt')));
  assert.match(accents, /[\u0080-\uffff]/, 'the printout holds letters beyond ASCII');
  const damagedUtf8 = fs.readFileSync(damaged, 'latin1').replace('GREEN ', 'GRÜN  ');
  return {
    picture: path.join(root, 'docs/web-page.png'),
    pdf: write('letter.pdf', Buffer.concat([
      Buffer.from('%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Length 44 >>\nstream\n', 'latin1'),
      noise.subarray(0, 300), Buffer.from('\nendstream\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n')])),
    noise: write('noise.bin', noise),
    utf8: write('stmarks-utf8.txt', Buffer.from(accents, 'utf8')),
    damagedUtf8: write('damaged-utf8.txt', Buffer.from(damagedUtf8, 'utf8')),
  };
}

// The entries of the ZIP archive `bytes` as `unzip` reads them, after
// `unzip -t` has found every one whole: [{ name, bytes }] in the archive's order.
function unzipped(bytes) {
  const dir = scratchDir('zip');
  try {
    const zip = path.join(dir, 'all.zip');
    fs.writeFileSync(zip, bytes);
    const env = { ...process.env, LC_ALL: 'C.UTF-8' };
    const t = spawnSync('unzip', ['-t', zip], { encoding: 'utf8', env });
    assert.equal(t.status, 0, `unzip -t: ${t.stdout}${t.stderr}`);
    assert.match(t.stdout, /No errors detected/);
    const names = spawnSync('unzip', ['-Z1', zip], { encoding: 'utf8', env }).stdout.split('\n').filter(Boolean);
    return names.map((name) => ({ name, bytes: spawnSync('unzip', ['-p', zip, name], { env, maxBuffer: 1 << 30 }).stdout }));
  } finally {
    fs.rmSync(dir, { recursive: true });
  }
}

export function pageTests(openTab, { native } = {}) {
  describe('the page says what happened', () => {
    test('each outcome in plain words, with the offer that helps and the focus on it', async () => {
      const dir = scratchDir('outcomes');
      const f = fixtures(dir);
      const notPrintout = (name) => new RegExp(`^${name.replaceAll('.', '\\.')} is not a directory printout: `);
      const cases = [
        { file: sample, kind: 'done', want: /^Done: the card file is ready to save\.$/, files: 1 },
        { file: sample, options: { maxCards: 10 }, kind: 'done', want: /^Done: 4 card files are ready to save\.$/,
          files: 4 },
        { file: path.join(golden, 'reports-that-go-on/in/in.txt'), kind: 'notes', files: 1,
          want: /^Done: the card file is ready to save\. Read the messages: some cards may need a look\.$/ },
        // The page has no card file of an earlier run: the converter names none.
        { file: path.join(golden, 'empty-file/in/in.txt'), kind: 'not-printout', want: /: there is no household in it/,
          messages: /^No household found in in\.txt; nothing was written\.\n$/ },
        { file: path.join(golden, 'no-households/in/in.txt'), kind: 'not-printout', want: /: there is no household in it/,
          messages: /^No household found in in\.txt; nothing was written\.\n$/ },
        { file: path.join(golden, 'misspelt-heading-mid-file/in/stmarks.txt'), kind: 'notes', files: 1,
          want: /^Done: the card file is ready to save\. A page did not carry the directory's heading: the messages say where its households were read from\. Check that page's cards\.$/,
          messages: /^Its households are read from the line after its heading block's rule\.$/m },
        { file: path.join(golden, 'letter-is-not-a-printout/in/letter.txt'), kind: 'not-printout',
          want: notPrintout('letter.txt'), messages: / sepline never set\./ },
        { file: path.join(golden, 'licence-is-not-a-printout/in/LICENSE'), kind: 'not-printout',
          want: notPrintout('LICENSE') },
        { file: f.picture, kind: 'not-printout',
          want: /^web-page\.png is not a directory printout: no page of it carries the SURNAME\/ADDRESS\/PHONE heading\./ },
        { file: f.pdf, kind: 'not-printout', want: notPrintout('letter.pdf') },
        { file: f.noise, kind: 'not-printout', want: notPrintout('noise.bin') },
        { file: damaged, kind: 'damaged', want: /^The printout is damaged: the conversion stopped/,
          messages: / sepline never set\./ },
        { file: f.utf8, kind: 'utf-8', offer: /UTF-8/, files: 1,
          want: /^stmarks-utf8\.txt looks like UTF-8 .* read as Windows-1252: on the cards its accented letters show wrongly/ },
        { file: f.utf8, options: { codepage: '850' }, kind: 'utf-8', want: /read as DOS code page 850/, offer: /UTF-8/,
          files: 1 },
        { file: f.damagedUtf8, kind: 'utf-8', want: /looks like UTF-8 .* the conversion stopped with no card file made/,
          offer: /UTF-8/, messages: / sepline never set\./ },
        { file: over599, kind: 'over-599', offer: /599/, files: 1,
          want: /^Done: the card file is ready to save, but it holds 600 cards, and the card program may not open or save more than 599\./ },
        { file: over599, options: { maxCards: 1000 }, kind: 'over-599', offer: /599/, files: 1,
          want: /^Done: the card file is ready to save, but it holds 600 cards/ },
      ];
      const tab = await openTab();
      try {
        for (const c of cases) {
          const why = `${path.basename(c.file)} ${JSON.stringify(c.options ?? {})}`;
          const got = await convert(tab, c.file, c.options);
          assert.equal(got.kind, c.kind, why);
          assert.match(got.outcome, c.want, why);
          assert.equal(got.names.length, c.files ?? 0, `${why}: card files offered`);
          // The exports beside card files only, named after the printout.
          const base = path.basename(c.file).replace(/\.[^.]*$/, '');
          assert.deepEqual(got.exports, c.files ? exportForms.map((x) => ({ format: x.format, name: base + x.suffix, text: x.text }))
            : [], `${why}: exports offered`);
          assert.equal(got.count > 0, Boolean(c.files), `${why}: cards drawn`);
          assert.equal(Boolean(got.archive), (c.files ?? 0) > 1, `${why}: Save all`);
          assert.equal(got.offers.length, c.offer ? 1 : 0, `${why}: offers`);
          if (c.offer) assert.match(got.offers[0], c.offer, why);
          if (c.messages) assert.match(got.messages, c.messages, why);
          assert.doesNotMatch(got.messages, controls, `${why}: messages without control characters`);
          assert.equal(got.focused, 'outcome', `${why}: the focus is on the outcome`);
        }
        assert.deepEqual(tab.log.errors, []);
      } finally {
        await tab.page.close();
        fs.rmSync(dir, { recursive: true });
      }
    });

    test('choosing or dropping another file takes the results of the one before away at once', async () => {
      const tab = await openTab();
      const { page } = tab;
      const shown = () => page.evaluate(() => ({
        links: document.querySelectorAll('#downloads a, #save-all a').length,
        cards: document.querySelectorAll('#cards .card').length,
        offers: document.querySelectorAll('#offers button').length,
        messages: document.querySelector('#messages').textContent,
        status: document.querySelector('#messages').dataset.status ?? null,
        outcome: document.querySelector('#outcome').textContent,
      }));
      const nothing = { links: 0, cards: 0, offers: 0, messages: '', status: null };
      try {
        assert.equal((await convert(tab, sample, { maxCards: 10 })).names.length, 4);
        await (await page.$('input#directory')).uploadFile(damaged);
        await page.waitForFunction(() => /ready/.test(document.querySelector('#outcome').textContent));
        assert.deepEqual(await shown(), { ...nothing, outcome: 'in.txt is ready: Convert when the settings are right.' });

        assert.deepEqual((await convert(tab, over599)).offers.length, 1);
        const bytes = [...fs.readFileSync(sample)];
        await page.evaluate((bytes) => {
          const dt = new DataTransfer();
          dt.items.add(new File([new Uint8Array(bytes)], 'dropped.txt'));
          document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
        }, bytes);
        assert.deepEqual(await shown(), { ...nothing, outcome: 'dropped.txt is ready: Convert when the settings are right.' });
        assert.deepEqual(tab.log.errors, []);
      } finally {
        await page.close();
      }
    });

    test('a UTF-8 file without a mark converts again as UTF-8 in one click', async () => {
      const dir = scratchDir('utf8');
      const stdout = fs.readFileSync(path.join(accented, 'stdout'), 'latin1').replaceAll('\r\n', '\n');
      const tab = await openTab();
      try {
        const first = await convert(tab, fixtures(dir).utf8);
        assert.equal(first.kind, 'utf-8');
        const again = await retry(tab, /UTF-8/);
        assert.equal(await tab.page.$eval('select#codepage', (s) => s.value), 'utf-8', 'the choice is shown');
        assert.equal(again.status, 0);
        assert.equal(again.kind, 'done');
        assert.equal(again.messages, stdout.slice(stdout.indexOf('\n') + 1));
        assert.deepEqual(again.names, ['stmarks-utf8.crd']);
        const saved = await save(tab, 'stmarks-utf8.crd');
        assert.ok(saved.bytes.equals(fs.readFileSync(path.join(accented, 'out/stmarks.crd'))), 'the golden card file');
        assert.equal(again.focused, 'outcome');
        assert.deepEqual(tab.log.errors, []);
      } finally {
        await tab.page.close();
        fs.rmSync(dir, { recursive: true });
      }
    });

    test('each new file starts at Windows-1252, unless its letters were chosen for it', async () => {
      const dir = scratchDir('letters');
      const plain = path.join(accented, 'in/stmarks.txt');
      const golden1252 = fs.readFileSync(path.join(accented, 'out/stmarks.crd'));
      const back = / Letters from 128 up are back at Windows-1252, as for every new file\.$/;
      const tab = await openTab();
      const { page } = tab;
      try {
        // Mended as UTF-8 in one click; the next file, in Windows-1252, is read
        // as Windows-1252, and the page says the choice went back.
        assert.equal((await convert(tab, fixtures(dir).utf8)).kind, 'utf-8');
        assert.equal((await retry(tab, /UTF-8/)).kind, 'done');
        const next = await choose(tab, plain);
        assert.equal(next.codepage, '', 'back at Windows-1252');
        assert.match(next.outcome, back);
        const got = await convertAsSet(tab);
        assert.equal(got.kind, 'done');
        assert.equal(got.messages, 'Done!\n', 'no letter written as ?');
        assert.ok((await save(tab, 'stmarks.crd')).bytes.equals(golden1252), 'the golden card file');

        // A code page chosen before the file is for that file; chosen for one
        // file, it goes back for the next.
        await page.select('select#codepage', '850');
        const chosen = await choose(tab, path.join(golden, 'codepage-850-accents/in/dir.txt'));
        assert.deepEqual(chosen, { codepage: '850', outcome: 'dir.txt is ready: Convert when the settings are right.' });
        const dos = await convertAsSet(tab);
        assert.equal(dos.status, 0);
        assert.ok((await save(tab, 'dir.crd')).bytes.equals(fs.readFileSync(path.join(golden, 'codepage-850-accents/out/dir.crd'))),
                  'the golden card file of code page 850');
        assert.equal((await choose(tab, plain)).codepage, '');

        // Chosen after a run and before the next file: for that file.
        await convertAsSet(tab);
        await page.select('select#codepage', '437');
        const kept = await choose(tab, path.join(golden, 'codepage-437-accents-and-boxes/in/dir.txt'));
        assert.equal(kept.codepage, '437');
        assert.doesNotMatch(kept.outcome, back);
        assert.deepEqual(tab.log.errors, []);
      } finally {
        await page.close();
        fs.rmSync(dir, { recursive: true });
      }
    });

    test('more than 599 cards convert again at 599 a file in one click', async () => {
      const tab = await openTab();
      try {
        assert.equal((await convert(tab, over599)).kind, 'over-599');
        const again = await retry(tab, /599/);
        assert.equal(await tab.page.$eval('input#max-cards', (i) => i.value), '599', 'the limit is shown');
        assert.equal(again.kind, 'done');
        assert.match(again.outcome, /^Done: 2 card files are ready to save\.$/);
        assert.deepEqual(again.names, ['in-1.crd', 'in-2.crd']);
        assert.equal(again.messages,
          'in-1.crd: 300 cards, FAMILY000 to FAMILY299\nin-2.crd: 300 cards, FAMILY300 to FAMILY599\nDone!\n');
        assert.equal(again.count, 600);
        assert.deepEqual(tab.log.errors, []);
      } finally {
        await tab.page.close();
      }
    });

    test('a wrong card limit is refused next to its field, before any run', async () => {
      const tab = await openTab();
      const { page } = tab;
      const field = () => page.evaluate(() => {
        const error = document.querySelector('#max-cards-error');
        const invalid = document.querySelector('#max-cards').getAttribute('aria-invalid');
        return { error: error.hidden ? '' : error.textContent, invalid };
      });
      try {
        for (const v of ['1e3', '1.5', '-5', '70000', '0', '65536', 'ten', '12 34', '0x10']) {
          const got = await convert(tab, sample, { maxCards: v });
          assert.equal(got.kind, 'card-limit', v);
          assert.ok(Number.isNaN(got.status), `${v}: no run`);
          assert.deepEqual([got.names, got.count, got.messages], [[], 0, ''], v);
          assert.equal(got.focused, 'max-cards', `${v}: the focus is on the field`);
          const f = await field();
          assert.ok(f.error.includes(`“${v}” is not a whole number from 1 to 65535`), `${v}: ${f.error}`);
          assert.equal(f.invalid, 'true', v);
        }
        for (const [v, files] of [[' 599 ', 1], ['65535', 1], ['1', 31], ['', 1], ['0010', 4]]) {
          const got = await convert(tab, sample, { maxCards: v });
          assert.equal(got.status, 0, JSON.stringify(v));
          assert.equal(got.names.length, files, JSON.stringify(v));
          assert.deepEqual(await field(), { error: '', invalid: null }, JSON.stringify(v));
        }
        assert.deepEqual(tab.log.errors, []);
      } finally {
        await page.close();
      }
    });

    test('Save all (ZIP) holds every card file, whole, under its name', async () => {
      // The split golden case, its input under a name beyond ASCII: the
      // archive flags those names as UTF-8.
      const dir = scratchDir('save-all');
      const want = filesIn(path.join(golden, 'split-1800-households-at-599/out'))
        .map((f) => ({ name: f.name.replace('parish', 'Gómez 名簿'), bytes: f.bytes }));
      const file = path.join(dir, 'Gómez 名簿.txt');
      fs.copyFileSync(path.join(golden, 'split-1800-households-at-599/in/parish.txt'), file);
      const tab = await openTab();
      try {
        const got = await convert(tab, file, { maxCards: 599 });
        assert.deepEqual(got.names, want.map((f) => f.name));
        assert.equal(got.archive, 'Gómez 名簿.zip');
        const zip = await save(tab, got.archive);
        assert.deepEqual(unzipped(zip.bytes), want);
        assert.deepEqual(tab.log.errors, []);
      } finally {
        await tab.page.close();
        fs.rmSync(dir, { recursive: true });
      }
    });

    test('too many households for one card file: shared out at 599 a file in one click, and saved in one archive', async () => {
      const dir = scratchDir('too-many');
      const file = path.join(dir, 'parish.txt');
      fs.writeFileSync(file, directory(65536));
      const tab = await openTab();
      try {
        const over = await convert(tab, file, { collect: false });
        assert.equal(over.status, 2);
        assert.equal(over.messages, 'Directory too large for one card file.\n');
        assert.equal(over.kind, 'too-large');
        assert.match(over.outcome, /^parish\.txt has too many households for one card file/);
        assert.deepEqual([over.names, over.exports, over.archive], [[], [], undefined]);
        const split = await retry(tab, /599/, { collect: false });
        assert.equal(await tab.page.$eval('input#max-cards', (i) => i.value), '599', 'the limit is shown');
        assert.equal(split.kind, 'done');
        assert.equal(split.names.length, 110);
        assert.equal(split.exports.length, 7);
        assert.equal(split.count, 65536);
        assert.equal(split.focused, 'outcome');
        const parts = unzipped((await save(tab, split.archive)).bytes);
        assert.deepEqual(parts.map((p) => p.name), split.names);
        // 65,536 cards over 110 files: 86 of 596, then 24 of 595, in directory order.
        let next = 0;
        parts.forEach((p, i) => {
          const names = indexLines(p.bytes);
          assert.equal(names.length, i < 86 ? 596 : 595, p.name);
          assert.equal(names[0], `FAMILY${String(next).padStart(5, '0')}, Head${next}`, p.name);
          next += names.length;
        });
        if (native) assert.deepEqual(parts, native(file, ['--max-cards', '599']).files, 'the program\'s files');
        assert.deepEqual(tab.log.errors, []);
      } finally {
        await tab.page.close();
        fs.rmSync(dir, { recursive: true });
      }
    });

    test('the preview draws the cards near the view; scrolling, slowly or by leaps, shows any card, the last too', async () => {
      // One card file of the most cards it holds: the tallest list.
      const dir = scratchDir('preview');
      const file = path.join(dir, 'parish.txt');
      fs.writeFileSync(file, directory(65535));
      const tab = await openTab();
      const { page } = tab;
      // The cards drawn: their places, and whether each is in the window.
      const drawn = () => page.evaluate(async () => {
        await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
        return [...document.querySelectorAll('#cards ul > li.card')].map((c) => {
          const r = c.getBoundingClientRect();
          return { at: Number(c.getAttribute('aria-posinset')), of: Number(c.getAttribute('aria-setsize')),
                   index: c.querySelector('.index').textContent, seen: r.bottom > 0 && r.top < innerHeight };
        }).sort((a, b) => a.at - b.at);
      });
      const name = (k) => `FAMILY${String(k).padStart(5, '0')}, Head${k}`;
      try {
        const got = await convert(tab, file, { collect: false });
        assert.equal(got.status, 0);
        assert.equal(got.count, 65535);
        assert.equal(await page.$eval('#card-count', (c) => c.textContent), '(65,535 cards)');
        await page.evaluate(() => document.querySelector('#cards ul').scrollIntoView());
        const top = await drawn();
        assert.ok(top.length > 1 && top.length < 200, `${top.length} cards drawn of 65,535`);
        assert.deepEqual(top.slice(0, 2).map((c) => [c.at, c.of, c.index]), [[1, 65535, name(0)], [2, 65535, name(1)]]);
        // The rows as the top of the list has them: how many cards each holds, and
        // how far one is below the one before.
        const rows = await page.evaluate(() => {
          const shown = [...document.querySelectorAll('#cards ul > li.card')];
          const tops = [...new Set(shown.map((c) => c.offsetTop))].sort((x, y) => x - y);
          return { across: shown.filter((c) => c.offsetTop === tops[0]).length, height: tops[1] - tops[0] };
        });
        for (const [where, k] of [['the end', 65534], ['the middle', 32767], ['the end again', 65534]]) {
          // A leap: to the end of the page, or to card k's row.
          await page.evaluate((y, end) => scrollTo(0, end ? document.documentElement.scrollHeight
            : document.querySelector('#cards ul').getBoundingClientRect().top + scrollY + y - 100),
          Math.floor(k / rows.across) * rows.height, where.startsWith('the end'));
          const now = await drawn();
          const card = now.find((c) => c.at === k + 1);
          assert.ok(card, `${where}: card ${k + 1} drawn`);
          assert.deepEqual([card.of, card.index, card.seen], [65535, name(k), true], `${where}: card ${k + 1} in view`);
          assert.ok(now.length < 200, `${where}: ${now.length} cards drawn`);
        }
        // Slowly, a few lines at a time from the last card upwards: the cards
        // in view are there at each step.
        for (let i = 0; i < 5; i++) {
          await page.evaluate(() => scrollBy(0, -120));
          const now = await drawn();
          assert.ok(now.some((c) => c.seen), `step ${i}: cards in view`);
          const places = now.map((c) => c.at);
          assert.deepEqual(places, places.map((_, j) => places[0] + j), `step ${i}: the cards near the view, none missing`);
        }
        assert.deepEqual(tab.log.errors, []);
      } finally {
        await page.close();
        fs.rmSync(dir, { recursive: true });
      }
    });

    test('quick clicks on several save links save every file', async () => {
      const tab = await openTab();
      try {
        const got = await convert(tab, sample, { maxCards: 2 });
        assert.equal(got.names.length, 16);
        const saved = await saveQuickly(tab);
        const exports = programExports(sample);  // --max-cards is the card files' alone
        assert.deepEqual(saved.map((f) => f.name).sort(), [...got.names, ...exports.map((x) => x.name)].sort());
        for (const f of saved) {
          const x = exports.find((e) => e.name === f.name);
          if (x) assert.ok(f.bytes.equals(x.bytes), `${f.name}: the program's --format ${x.format}`);
          else assert.equal(cardCount(f.bytes), f.name === 'stmarks-16.crd' ? 1 : 2, f.name);
        }
        assert.deepEqual(tab.log.errors, []);
      } finally {
        await tab.page.close();
      }
    });
  });
}
