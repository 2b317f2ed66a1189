// page.test.mjs - the web page against the program: the same directory file
// and options give the same status, messages, card files and exports, byte for
// byte, and the preview shows the cards those files hold. The tests of outcomes.mjs
// (what the page says about a run, and offers next) run here in Chromium.
//
//   PEWROL=build/test/pewrol node --test tests/web/page.test.mjs
//
// The page is build/web/index.html (PEWROL_PAGE to choose another).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  convert, cp1252, expectSavesAsProgram, filesIn, goldenCommand, launch, open, pagePath, pageUrl, programExports, root,
  save, scratchDir, watch,
} from './browser.mjs';
import { pageTests } from './outcomes.mjs';

const pewrol = process.env.PEWROL || path.join(root, 'build/test/pewrol');
const golden = path.join(root, 'tests/golden');
const sample = path.join(root, 'examples/stmarks.txt');
const damaged = path.join(golden, 'no-separator-after-some-cards/in/in.txt');

const codepages = ['437', '850', 'utf-8'];
const cardName = (f) => path.basename(f).replace(/\.[^.]*$/, '') + '.crd';

// Console text as the page shows it: the printout's bytes as the chosen DOS
// code page (the system's iconv), else as Windows-1252, which is also what a
// UTF-8 or UTF-16 directory file was turned into before it was read; the
// names of files (`names`) in UTF-8; control characters, and the bytes
// Windows-1252 leaves undefined, as U+FFFD.
function consoleText(bytes, codepage, input, names) {
  return rawConsoleText(bytes, codepage, input, names).replace(/[\x00-\x09\x0b-\x1f\x7f-\x9f]/g, '\ufffd');
}
function rawConsoleText(bytes, codepage, input, names) {
  const decoded = codepage === 'utf-8' || /^(\xff\xfe|\xfe\xff|\xef\xbb\xbf)/.test(input.toString('latin1'));
  const text = (b) => {
    if (!codepage || decoded) return cp1252.decode(b);
    const r = spawnSync('iconv', ['-f', `CP${codepage}`, '-t', 'UTF-8'], { input: b });
    assert.equal(r.status, 0, `iconv from CP${codepage}`);
    return r.stdout.toString('utf8');
  };
  const wide = names.filter((n) => /[^\x00-\x7f]/.test(n)).map((n) => Buffer.from(n, 'utf8'));
  let out = '';
  for (;;) {
    const hits = wide.map((w) => [bytes.indexOf(w), w]).filter(([at]) => at >= 0).sort((a, b) => a[0] - b[0]);
    if (!hits.length) return out + text(bytes);
    const [at, w] = hits[0];
    out += text(bytes.subarray(0, at)) + w.toString('utf8');
    bytes = bytes.subarray(at + w.length);
  }
}

// The program run on a copy of `file` in a scratch folder, with the arguments
// the page gives it: its status, its console text after the banner, and every
// file it left beside the copy.
function native(file, options = [], codepage = '') {
  const dir = scratchDir('native');
  const name = path.basename(file);
  fs.copyFileSync(file, path.join(dir, name));
  const r = spawnSync(pewrol, [...options, name, cardName(name)], { cwd: dir });
  assert.equal(r.error, undefined, `running ${pewrol}`);
  const files = filesIn(dir).filter((f) => f.name !== name);
  const out = consoleText(r.stdout, codepage, fs.readFileSync(file), [name, cardName(name), ...files.map((f) => f.name)]);
  assert.match(out, /^PEWROL /);
  fs.rmSync(dir, { recursive: true });
  return { status: r.status, messages: out.slice(out.indexOf('\n') + 1), files };
}

// Windows-1252 text as the page shows it: the five bytes Windows-1252 leaves
// undefined as U+FFFD.
const shown1252 = (bytes) => cp1252.decode(bytes).replace(/[\x81\x8d\x8f\x90\x9d]/g, '\ufffd');

// The cards of a card file, read independently of the converter's reader.
function cardsOf(bytes) {
  const n = bytes.readUInt16LE(3);
  const cards = [];
  for (let k = 0; k < n; k++) {
    const e = 5 + 52 * k;
    const text = bytes.subarray(e + 11, e + 52);
    const at = bytes.readUInt32LE(e + 6);
    assert.equal(bytes.readUInt16LE(at), 0, 'no card carries a picture');
    const len = bytes.readUInt16LE(at + 2);
    cards.push({
      index: shown1252(text.subarray(0, text.indexOf(0))),
      body: shown1252(bytes.subarray(at + 4, at + 4 + len)).replaceAll('\r\n', '\n'),
    });
  }
  return cards;
}

// Golden cases whose only input is the directory file they convert, with the
// options the page has controls for.
function goldenInputs() {
  return fs.readdirSync(golden).sort().flatMap((c) => {
    if (!fs.statSync(path.join(golden, c)).isDirectory()) return [];
    const { options, args } = goldenCommand(path.join(golden, c));
    if (options.codepage && !codepages.includes(options.codepage)) return [];  // not on the page's list
    const inDir = path.join(golden, c, 'in');
    if (args.length < 2 || args[0].startsWith('-') || !fs.existsSync(inDir)) return [];
    if (fs.existsSync(path.join(golden, c, 'fsize'))) return [];
    const ins = fs.readdirSync(inDir);
    const file = path.join(inDir, args[0]);
    return ins.length === 1 && ins[0] === args[0] && fs.statSync(file).isFile() ? [{ name: c, file, options }] : [];
  });
}

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// Converts in a fresh tab and checks what every run must show: the program's
// status, messages and card files, the preview of exactly those cards, the
// program's four exports beside card files made (none where the run failed),
// the outcome "not a directory printout" where the program refused the file
// as one, no console error and no request beyond the page.
async function expectSameAsProgram(file, options = {}) {
  const args = [];
  if (options.codepage) args.push('--codepage', options.codepage);
  if (options.maxCards) args.push('--max-cards', String(options.maxCards));
  const want = native(file, args, options.codepage);
  const refused = /is not a directory printout: |^No household found in /m.test(want.messages);
  const saveDir = scratchDir('save');
  const tab = await open(browser, { saveDir });
  try {
    const got = await convert(tab, file, options);
    assert.equal(got.kind === 'not-printout', refused, `not a printout: ${got.outcome}`);
    assert.deepEqual(got.cards, want.files.flatMap((f) => cardsOf(f.bytes)), 'the preview shows the cards');
    await expectSavesAsProgram(tab, got, want, file, options.codepage);
    return got;
  } finally {
    await tab.page.close();
    fs.rmSync(saveDir, { recursive: true });
  }
}

// The workbook and the PDF files the page saves, with its sheet, paper and
// names chosen, are the program's for the same choices, byte for byte; with
// the page's first choices they are the golden cases' files.
async function expectChoicesAsProgram(choices) {
  const want = native(sample);
  const saveDir = scratchDir('save');
  const tab = await open(browser, { saveDir });
  try {
    const got = await convert(tab, sample, { ...choices, collect: false });
    await expectSavesAsProgram(tab, got, want, sample, '', choices);
  } finally {
    await tab.page.close();
    fs.rmSync(saveDir, { recursive: true });
  }
}

describe('the page saves the workbook, the labels and the directory as the program writes them', () => {
  test('with the first choices: the golden files', async () => {
    await expectChoicesAsProgram({});
    const made = Object.fromEntries(programExports(sample).map((x) => [x.format, x.bytes]));
    for (const [format, file] of [['labels', 'labels-sample/out/stmarks.pdf'], ['directory', 'directory-sample/out/stmarks.pdf'],
                                  ['xlsx', 'xlsx-sample/out/stmarks.xlsx']])
      assert.ok(made[format].equals(fs.readFileSync(path.join(golden, file))), `${format}: the golden case's bytes`);
  });
  test('on L7160 and A4, names in title case', () => expectChoicesAsProgram({ names: 'title', sheet: 'L7160', paper: 'a4' }));
});

describe('the page converts as the program does', () => {
  test('the sample', async () => {
    const got = await expectSameAsProgram(sample);
    assert.equal(got.status, 0);
    assert.match(got.outcome, /^Done/);
    assert.ok(got.cards.length > 0);
  });
  for (const c of goldenInputs()) test(`golden case ${c.name}`, () => expectSameAsProgram(c.file, c.options));
  const options = [
    { codepage: '437' }, { codepage: '850' }, { codepage: 'utf-8' }, { maxCards: 10 }, { maxCards: 100 },
  ];
  for (const o of options) test(`the sample with ${JSON.stringify(o)}`, () => expectSameAsProgram(sample, o));
});

describe('the page', () => {
  test('a damaged printout shows why and offers no file, also after a good run', async () => {
    const tab = await open(browser);
    try {
      assert.equal((await convert(tab, sample)).status, 0);
      const got = await convert(tab, damaged);
      assert.equal(got.status, 2);
      assert.match(got.messages, / sepline never set\./);
      assert.doesNotMatch(got.messages, /Done!/);
      assert.match(got.outcome, /damaged/);
      assert.deepEqual(got.names, [], 'no card file to save');
      assert.deepEqual(got.cards, [], 'no cards of the run before');
      assert.deepEqual(tab.log.errors, []);
    } finally {
      await tab.page.close();
    }
  });

  test('the 8-bit letters of messages and cards read as Windows-1252 and as the chosen code page', async () => {
    // A household whose child does not fit beside its address: the report
    // quotes the surname's raw bytes.
    const dir = scratchDir('accents');
    const file = path.join(dir, 'accents.txt');
    const at = (...parts) => parts.reduce((l, [c, t]) => l.padEnd(c) + t, '');
    const lines = ['        ST MARKS', '          Membership Directory', '            2026', '               Page 1',
      'SURNAME/ADDRESS/PHONE          HEAD/SPOUSE  CHILDREN', '='.repeat(53),
      at([0, 'M\xc9NARD'], [31, 'Ren\xe9']), at([2, '12 Rue'], [31, 'Fran\xe7oise']),
      at([2, 'Apartment 1234567890123456789'], [33, '\xc9lodie Marguerit']), '  ' + '-'.repeat(48), 'Church use only'];
    fs.writeFileSync(file, Buffer.from(lines.join('\r\n') + '\r\n', 'latin1'));
    const tab = await open(browser);
    try {
      const plain = await convert(tab, file);
      assert.equal(plain.status, 0);
      assert.equal(plain.messages, 'Detail line too long. M\u00c9NARD\n    \u00c9lodie Marguerit\nDone!\n');
      assert.equal(plain.cards[0]?.index, 'M\u00c9NARD, Ren\u00e9 & Fran\u00e7oise');
      // In code page 850, 0xC9 is a box corner: the report shows it, and the
      // card, in Windows-1252, gets '?'.
      const dos = await convert(tab, file, { codepage: '850' });
      assert.equal(dos.status, 0);
      assert.match(dos.messages, /^Detail line too long\. M\u2554NARD\n    \u2554lodie Marguerit\n/);
      assert.equal(dos.cards[0]?.index, 'M?NARD, Ren\u00da & Fran\u00feoise');
      // Saved again as UTF-8 or UTF-16, the file is decoded before it is read:
      // the report quotes the letters as the cards hold them, whatever DOS
      // page is chosen.
      const text = lines.join('\r\n') + '\r\n';
      const saved = [
        ['accents-utf8.txt', Buffer.from(text, 'utf8'), 'utf-8'],
        ['accents-utf8-mark.txt', Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(text, 'utf8')]), '437'],
        ['accents-utf16.txt', Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text, 'utf16le')]), '850'],
      ];
      for (const [name, bytes, codepage] of saved) {
        fs.writeFileSync(path.join(dir, name), bytes);
        const got = await convert(tab, path.join(dir, name), { codepage });
        assert.equal(got.messages, plain.messages, name);
        assert.deepEqual(got.cards, plain.cards, name);
      }
      assert.deepEqual(tab.log.errors, []);
    } finally {
      await tab.page.close();
      fs.rmSync(dir, { recursive: true });
    }
  });

  test('file names outside ASCII read as they are in the messages', async () => {
    const dir = scratchDir('names');
    const file = path.join(dir, 'G\u00f3mez \u540d\u7c3f.txt');
    fs.copyFileSync(sample, file);
    try {
      const got = await expectSameAsProgram(file, { maxCards: 10 });
      assert.match(got.messages, /^G\u00f3mez \u540d\u7c3f-1\.crd: \d+ cards, /);
      assert.match(got.outcome, /^Done: 4 card files are ready to save\.$/, 'the list of files is no remark');
    } finally {
      fs.rmSync(dir, { recursive: true });
    }
  });

  test('a converter that aborts is reported, and not run again', async () => {
    const tab = await open(browser);
    try {
      await tab.page.evaluate(() => { Module._web_run = () => abort('out of stack'); });
      const input = await tab.page.$('input#directory');
      await input.uploadFile(sample);
      await tab.page.click('button#convert');
      await tab.page.waitForFunction(() => document.querySelector('button#convert').disabled
        && /stopped/.test(document.querySelector('#outcome').textContent));
      assert.equal(await tab.page.$eval('pre#messages', (m) => m.dataset.status), undefined, 'no status: no run ended');
      assert.deepEqual(await tab.page.$$eval('#downloads a', (a) => a.length), 0);
    } finally {
      await tab.page.close();
    }
  });

  test('an export that fails is said in its place when its link is used, and the card file and the other exports still save', async () => {
    const saveDir = scratchDir('refused');
    const tab = await open(browser, { saveDir });
    try {
      // The JSON export's run is given a format the program refuses, in place
      // of its own. (The converter's first call puts its own function back.)
      await tab.page.evaluate(() => {
        const real = Module._web_export;
        Module._web_export = function refuseJson(p) {
          if (UTF8ToString(p).endsWith('json')) HEAPU8.set(new TextEncoder().encode('--format\nxml\0'), p);
          const status = real(p);
          Module._web_export = refuseJson;
          return status;
        };
      });
      const got = await convert(tab, sample);
      assert.equal(got.status, 0);
      assert.equal(got.kind, 'done');
      assert.deepEqual(got.names, ['stmarks.crd']);
      // Each export is made when its link is used: until then the refusal
      // is not known, and all are offered.
      assert.deepEqual(got.exports.map((x) => x.name), ['stmarks.csv', 'stmarks-people.csv', 'stmarks.vcf', 'stmarks.json',
                                                        'stmarks.xlsx', 'stmarks-labels.pdf', 'stmarks-directory.pdf']);
      await tab.page.$eval('a[download="stmarks.json"]', (a) => a.click());
      const jsonItem = '#downloads li:nth-child(5)';
      const said = await tab.page.$eval(jsonItem, (li) => li.textContent);
      assert.match(said, /^Data \(JSON\): stmarks\.json could not be made: \S/);
      assert.ok(said.includes('xml'), `the program's message: ${said}`);
      assert.equal(await tab.page.$$eval(`${jsonItem} a`, (a) => a.length), 0, 'no link left to click');
      assert.equal(await tab.page.evaluate(() => document.activeElement.textContent), said, 'the focus on what was said');
      const exports = programExports(sample).filter((x) => x.format !== 'json');
      for (const f of [{ name: 'stmarks.crd', bytes: native(sample).files[0].bytes }, ...exports]) {
        assert.ok((await save(tab, f.name)).bytes.equals(f.bytes), f.name);
      }
      await new Promise((r) => setTimeout(r, 300));
      assert.deepEqual(tab.finished().map((f) => f.name).sort(),
                       ['stmarks-directory.pdf', 'stmarks-labels.pdf', 'stmarks-people.csv', 'stmarks.crd', 'stmarks.csv',
                        'stmarks.vcf', 'stmarks.xlsx'], 'nothing saved for the JSON link');
      assert.deepEqual(tab.log.errors, []);
    } finally {
      await tab.page.close();
      fs.rmSync(saveDir, { recursive: true });
    }
  });

  test('export links used the moment the outcome shows wait for the directory to be read in again, and save the program\'s bytes', async () => {
    const saveDir = scratchDir('early');
    const tab = await open(browser, { saveDir });
    try {
      const { page } = tab;
      await (await page.$('input#directory')).uploadFile(sample);
      // Clicked as the outcome is set, before the page has read the
      // directory in again: the run let its bytes go as it read them.
      const clicked = await page.evaluate(() => new Promise((resolve) => {
        const messages = document.querySelector('pre#messages');
        new MutationObserver((_, seen) => {
          if (messages.dataset.status === undefined) return;
          seen.disconnect();
          const again = performance.getEntriesByName('pewrol-read-again', 'measure').length;
          for (const f of ['csv', 'xlsx']) document.querySelector(`a[data-format="${f}"]`).click();
          resolve({ status: messages.dataset.status, again });
        }).observe(messages, { attributes: true, attributeFilter: ['data-status'] });
        document.querySelector('button#convert').click();
      }));
      assert.deepEqual(clicked, { status: '0', again: 0 });
      const want = programExports(sample).filter((x) => ['csv', 'xlsx'].includes(x.format));
      for (let waited = 0; tab.finished().length < want.length && waited < 30000; waited += 20) {
        await new Promise((r) => setTimeout(r, 20));
      }
      const saved = new Map(tab.finished().map((f) => [f.name, fs.readFileSync(f.file)]));
      for (const x of want) assert.ok(saved.get(x.name)?.equals(x.bytes), `${x.name}: the program's bytes`);
      assert.equal(saved.size, want.length, 'each saved once');
      assert.deepEqual(tab.log.errors, []);
    } finally {
      await tab.page.close();
      fs.rmSync(saveDir, { recursive: true });
    }
  });

  // How often the page has read a printout in again for its exports.
  const readAgain = () => performance.getEntriesByName('pewrol-read-again', 'measure').length;

  test('the printout is read in again only when an export is asked for, and that export saves the program\'s bytes', async () => {
    const saveDir = scratchDir('lazy');
    const tab = await open(browser, { saveDir });
    try {
      const got = await convert(tab, sample);
      assert.equal(got.status, 0);
      // The outcome shown and the cards drawn, the page idle a while: the
      // converter holds the card file, and not the printout beside it.
      await tab.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 300))));
      assert.equal(await tab.page.evaluate(readAgain), 0, 'the printout not read in again yet');
      assert.ok((await save(tab, 'stmarks.crd')).bytes.equals(native(sample).files[0].bytes), 'the card file saves');
      assert.equal(await tab.page.evaluate(readAgain), 0, 'nor for the card file');
      const csv = programExports(sample).find((x) => x.format === 'csv');
      assert.ok((await save(tab, csv.name)).bytes.equals(csv.bytes), `${csv.name}: the program's bytes`);
      assert.equal(await tab.page.evaluate(readAgain), 1, 'read in again for the export');
      assert.deepEqual(tab.log.errors, []);

      // A printout gone before its first export is asked for: the export says
      // so in its place, and the card file still saves.
      const gone = path.join(saveDir, 'gone.txt');
      fs.copyFileSync(sample, gone);
      assert.equal((await convert(tab, gone)).status, 0);
      fs.rmSync(gone);
      await tab.page.$eval('a[download="gone.csv"]', (a) => a.click());
      await tab.page.waitForFunction(() => !document.querySelector('a[download="gone.csv"]'));
      assert.match(await tab.page.$eval('#downloads li:nth-child(2)', (li) => li.textContent),
                   /^Spreadsheet \(CSV\): gone\.csv could not be made: gone\.txt (?:could not be read again \(.+\)|changed after it was converted): convert it again$/);
      assert.ok((await save(tab, 'gone.crd')).bytes.equals(native(sample).files[0].bytes), 'the card file saves');
    } finally {
      await tab.page.close();
      fs.rmSync(saveDir, { recursive: true });
    }
  });

  test('a file dropped on the page is the one converted', async () => {
    const want = native(sample);
    const tab = await open(browser);
    try {
      const { page } = tab;
      const bytes = [...fs.readFileSync(sample)];
      const taken = await page.evaluate((bytes) => {
        const dt = new DataTransfer();
        dt.items.add(new File([new Uint8Array(bytes)], 'dropped.txt'));
        const drop = new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true });
        document.querySelector('#cards').dispatchEvent(drop);  // anywhere on the page
        return { name: document.querySelector('input#directory').files[0]?.name, kept: drop.defaultPrevented };
      }, bytes);
      assert.deepEqual(taken, { name: 'dropped.txt', kept: true }, 'the picker holds it; the browser does not open it');
      await page.click('button#convert');
      await page.waitForSelector('pre#messages[data-status]');
      const names = await page.$$eval('#downloads a[download]', (as) => as.map((a) => a.getAttribute('download')));
      assert.deepEqual(names, ['dropped.crd', 'dropped.csv', 'dropped-people.csv', 'dropped.vcf', 'dropped.json',
                               'dropped.xlsx', 'dropped-labels.pdf', 'dropped-directory.pdf']);
      assert.equal(await page.$eval('#card-count', (c) => c.textContent), `(${cardsOf(want.files[0].bytes).length} cards)`);
      assert.deepEqual(tab.log.errors, []);
    } finally {
      await tab.page.close();
    }
  });

  test('an export whose printout cannot be read in again says why in its place, and the card file still saves', async () => {
    const saveDir = scratchDir('no-room');
    const tab = await open(browser, { saveDir });
    try {
      const got = await convert(tab, sample);
      assert.equal(got.status, 0);
      // No memory in the browser for the printout again after the run.
      await tab.page.evaluate(() => {
        File.prototype.stream = () => { throw new RangeError('Array buffer allocation failed'); };
      });
      await tab.page.$eval('a[download="stmarks.csv"]', (a) => a.click());
      assert.equal(await tab.page.$eval('#downloads li:nth-child(2)', (li) => li.textContent),
                   'Spreadsheet (CSV): stmarks.csv could not be made: the browser has no memory left for the directory file');
      assert.ok((await save(tab, 'stmarks.crd')).bytes.equals(native(sample).files[0].bytes));
      assert.deepEqual(tab.log.errors, []);
    } finally {
      await tab.page.close();
      fs.rmSync(saveDir, { recursive: true });
    }
  });

  test('exports of several megabytes, handed over in pieces, save the program\'s bytes', async () => {
    const saveDir = scratchDir('large');
    const tab = await open(browser, { saveDir });
    try {
      const big = path.join(saveDir, 'large.txt');
      fs.writeFileSync(big, Buffer.concat(new Array(512).fill(fs.readFileSync(sample))));
      const want = programExports(big);
      assert.ok(want.filter((x) => x.bytes.length > 2 << 20).length >= 3, 'several exports of more than two pieces');
      const got = await convert(tab, big, { collect: false });
      assert.equal(got.status, 0);
      for (const x of want) assert.ok((await save(tab, x.name)).bytes.equals(x.bytes), `${x.name}: the program's bytes`);
      fs.rmSync(big);
      assert.deepEqual(tab.log.errors, []);
    } finally {
      await tab.page.close();
      fs.rmSync(saveDir, { recursive: true });
    }
  });

  test('a file chosen while the one before is still being read in is the one converted, whole', async () => {
    const saveDir = scratchDir('second');
    const tab = await open(browser, { saveDir });
    try {
      const { page } = tab;
      // The page reads a chosen file in at once. The first here, 8 MiB of
      // other lines, is still being read when the second, as large, takes
      // its place (and, freed, its room): the sample 1,024 times over.
      const copies = 1024;
      const second = path.join(saveDir, 'second.txt');
      fs.writeFileSync(second, Buffer.concat(new Array(copies).fill(fs.readFileSync(sample))));
      await page.evaluate((bytes, copies) => {
        const drop = (file) => {
          const dt = new DataTransfer();
          dt.items.add(file);
          document.querySelector('#cards').dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
        };
        const lines = new Uint8Array(8 << 20).fill(0x58).map((x, i) => (i % 60 === 59 ? 10 : x));
        drop(new File([lines], 'first.txt'));
        // its first piece on the way
        return new Promise((r) => setTimeout(r, 1)).then(() => {
          drop(new File(new Array(copies).fill(new Uint8Array(bytes)), 'second.txt'));
        });
      }, [...fs.readFileSync(sample)], copies);
      await page.click('button#convert');
      await page.waitForSelector('pre#messages[data-status]', { timeout: 60000 });
      assert.equal(await page.$eval('pre#messages', (m) => m.dataset.status), '0');
      const want = native(second).files[0].bytes;
      fs.rmSync(second);
      assert.ok((await save(tab, 'second.crd')).bytes.equals(want), 'the second file\'s cards');
      assert.deepEqual(tab.log.errors, []);
    } finally {
      await tab.page.close();
      fs.rmSync(saveDir, { recursive: true });
    }
  });

  test('every control has a label and is reached from the keyboard in order', async () => {
    const tab = await open(browser);
    try {
      const { page } = tab;
      const labelled = await page.evaluate(() =>
        ['directory', 'codepage', 'max-cards', 'names', 'sheet', 'paper', 'convert'].map((id) => {
          const el = document.getElementById(id);
          const label = el.tagName === 'BUTTON' ? el.textContent : [...el.labels].map((l) => l.textContent).join('');
          return [id, label.trim()];
        }));
      for (const [id, label] of labelled) assert.ok(label, `#${id} has a label`);
      const order = [];
      for (let i = 0; i < 7; i++) {
        await page.keyboard.press('Tab');
        order.push(await page.evaluate(() => document.activeElement.id));
      }
      assert.deepEqual(order, ['directory', 'codepage', 'max-cards', 'names', 'sheet', 'paper', 'convert']);
      await page.keyboard.press('Enter');
      assert.match(await page.$eval('#outcome', (e) => e.textContent), /Choose a directory printout first/);
    } finally {
      await tab.page.close();
    }
  });

  test('at 200% zoom the page and its cards fit the window without scrolling sideways', async () => {
    // 200% of a 1280-pixel window leaves 640 CSS pixels.
    const tab = await open(browser, { width: 640, height: 800 });
    try {
      await convert(tab, sample);
      const wide = await tab.page.evaluate(() => document.documentElement.scrollWidth);
      assert.ok(wide <= 640, `page is ${wide} CSS pixels wide`);
    } finally {
      await tab.page.close();
    }
  });

  test('a browser without WebAssembly SIMD is told so, and the converter is not loaded', async () => {
    const page = await browser.newPage();
    const log = watch(page);
    try {
      // Such a browser refuses every module that uses vector instructions.
      await page.evaluateOnNewDocument(() => { WebAssembly.validate = () => false; });
      await page.goto(pageUrl, { waitUntil: 'load' });
      await (await page.$('input#directory')).uploadFile(sample);
      await new Promise((r) => setTimeout(r, 300));
      const got = await page.evaluate(() => ({
        outcome: document.querySelector('#outcome').textContent,
        disabled: document.querySelector('button#convert').disabled,
        loaded: typeof calledRun !== 'undefined' && calledRun === true,
      }));
      assert.match(got.outcome, /^This browser cannot run the converter: it lacks WebAssembly SIMD, .* Update the browser/);
      assert.deepEqual([got.disabled, got.loaded], [true, false]);
      assert.deepEqual(log.errors, []);
    } finally {
      await page.close();
    }
  });

  test('the converter warms up on a printout of the page\'s own that it converts whole', async () => {
    const tab = await open(browser);
    try {
      const warmed = await tab.page.waitForFunction(() => performance.getEntriesByName('pewrol-warm-up')[0]?.detail);
      assert.deepEqual(await warmed.jsonValue(), { status: 0, cards: 1500 });
      assert.deepEqual(tab.log.errors, []);
    } finally {
      await tab.page.close();
    }
  });

  test('weighs at most 1 MB', () => {
    assert.ok(fs.statSync(pagePath).size <= 1 << 20, `${pagePath} is ${fs.statSync(pagePath).size} bytes`);
  });
});

const saves = scratchDir('saves');
after(() => fs.rmSync(saves, { recursive: true, force: true }));
pageTests(() => open(browser, { saveDir: saves }), { native });
