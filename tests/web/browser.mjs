// browser.mjs - the web page in headless Chromium or Firefox, driven as a user
// would: pick a file, set the options, press Convert, save the card files.
// Shared by the browser tests, the screenshot of the README and the benchmark.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

// Windows-1252 as browsers read it (some versions of node read it as Latin-1):
// 0x80-0x9F from this table, where the five undefined bytes stay C1 controls.
const high1252 = '\u20ac\x81\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\x8d\u017d\x8f'
  + '\x90\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\x9d\u017e\u0178';
export const cp1252 = {
  decode: (bytes) => Array.from(bytes, (b) => (b >= 0x80 && b < 0xa0 ? high1252[b - 0x80] : String.fromCharCode(b))).join(''),
};

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const pagePath = process.env.PEWROL_PAGE || path.join(root, 'build/web/index.html');
export const pageUrl = pathToFileURL(pagePath).href;

// A browser from the environment variable `env`, else the first of `names` on
// PATH; puppeteer brings no browser of its own here.
export function browserPath(env, names, pkg) {
  if (process.env[env]) return process.env[env];
  for (const name of names) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {}
  }
  throw new Error(`${names[0]} is not on PATH (Debian package "${pkg}")`);
}
const chromium = () => browserPath('CHROMIUM', ['chromium', 'chromium-browser'], 'chromium');

export function launch() {
  const args = ['--disable-gpu', '--no-first-run', '--no-default-browser-check'];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: chromium(), headless: true, args });
}

// Firefox, saving every download into `saveDir` without asking; driven over
// WebDriver BiDi.
export function launchFirefox(saveDir) {
  return puppeteer.launch({
    browser: 'firefox',
    executablePath: browserPath('FIREFOX', ['firefox-esr', 'firefox'], 'firefox-esr'),
    headless: true,
    extraPrefsFirefox: {
      'browser.download.dir': saveDir,
      'browser.download.folderList': 2,
      'browser.download.useDownloadDir': true,
      'browser.download.always_ask_before_handling_new_types': false,
      'browser.helperApps.neverAsk.saveToDisk': 'application/octet-stream,application/zip,text/csv,text/vcard,application/json',
    },
  });
}

const ownRequest = (url, own) => url === own || url.startsWith('blob:') || url.startsWith('data:');

// Records the tab's console errors, its uncaught errors and every request that
// is not for the page itself (at `url`), in the log returned.
export function watch(page, url = pageUrl) {
  const log = { errors: [], outside: [] };
  page.on('console', (m) => { if (m.type() === 'error') log.errors.push(m.text()); });
  page.on('pageerror', (e) => log.errors.push(String(e)));
  page.on('request', (r) => { if (!ownRequest(r.url(), url)) log.outside.push(r.url()); });
  return log;
}

// Opens the page (the one at `url`, else the one built) in a new Chromium
// tab, watched, where a request beyond the page is refused; saved files go to
// `saveDir`. The tab's finished() lists the downloads completed so far
// ({ key, name, file }: the file holds its bytes).
export async function open(browser, { saveDir, width = 1200, height = 900, url = pageUrl } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  const log = watch(page, url);
  await page.setRequestInterception(true);
  page.on('request', (r) => (ownRequest(r.url(), url) ? r.continue() : r.abort()));
  const cdp = await page.createCDPSession();
  const saved = new Map();  // download guid -> { name, state }
  if (saveDir) {
    await cdp.send('Browser.setDownloadBehavior',
      { behavior: 'allowAndName', downloadPath: saveDir, eventsEnabled: true });
    cdp.on('Browser.downloadWillBegin', (e) => saved.set(e.guid, { name: e.suggestedFilename, state: 'inProgress' }));
    cdp.on('Browser.downloadProgress', (e) => { if (saved.has(e.guid)) saved.get(e.guid).state = e.state; });
  }
  await page.goto(url, { waitUntil: 'load' });
  await converterStarted(page);
  const finished = () => [...saved].filter(([, d]) => d.state === 'completed')
    .map(([guid, d]) => ({ key: guid, name: d.name, file: path.join(saveDir, guid) }));
  return { page, log, saveDir, finished, failed: () => [...saved.values()].some((d) => d.state === 'canceled') };
}

// Opens the page in a new Firefox tab, watched; Firefox saves into `saveDir`,
// which is emptied first. Firefox first makes a download's name empty, writes
// a .part file beside it and renames that onto the name when done: finished()
// lists the files whole by then (a card file, an export or an archive is never
// empty).
export async function openFirefox(browser, saveDir) {
  for (const f of fs.readdirSync(saveDir)) fs.rmSync(path.join(saveDir, f), { recursive: true, force: true });
  const page = await browser.newPage();
  const log = watch(page);
  await page.goto(pageUrl, { waitUntil: 'load' });
  await converterStarted(page);
  const size = (file) => {
    try {
      return fs.statSync(file).size;
    } catch {
      return 0;  // renamed meanwhile: a file Firefox was still writing
    }
  };
  const finished = () => {
    const names = fs.readdirSync(saveDir);
    return names.filter((n) => !n.endsWith('.part') && !names.includes(`${n}.part`))
      .map((name) => ({ key: name, name, file: path.join(saveDir, name) }))
      .filter((f) => size(f.file) > 0);
  };
  return { page, log, saveDir, finished, failed: () => false };
}

// Resolves once the page's converter has started and filled the code-page
// menu with the choices it reads.
export async function converterStarted(page) {
  await page.waitForSelector('select#codepage option[value="utf-8"]');
}

// Converts the file at `file` with the page's controls; resolves when the run
// has ended (pre#messages has data-status) or the page refused the settings
// itself. `collect: false` leaves the cards' text in the page.
export async function convert(tab, file, { codepage = '', maxCards = '', collect = true, names = '', sheet = '5160',
                                          paper = 'letter' } = {}) {
  const { page } = tab;
  const input = await page.$('input#directory');
  await input.uploadFile(file);
  await page.select('select#codepage', codepage);
  await page.select('select#names', names);
  await page.select('select#sheet', sheet);
  await page.select('select#paper', paper);
  await page.$eval('input#max-cards', (el, v) => { el.value = v; }, String(maxCards));
  await page.click('button#convert');
  return result(tab, collect);
}

// Chooses the file at `file` with the picker, and nothing else: resolves
// once the page says it is ready, with the letters chosen and that line.
export async function choose(tab, file) {
  const { page } = tab;
  await (await page.$('input#directory')).uploadFile(file);
  await page.waitForFunction((name) => document.querySelector('#outcome').textContent.startsWith(`${name} is ready`),
                             {}, path.basename(file));
  return page.evaluate(() => ({
    codepage: document.querySelector('select#codepage').value,
    outcome: document.querySelector('#outcome').textContent,
  }));
}

// Presses Convert with the settings as they stand; resolves as convert() does.
export async function convertAsSet(tab, { collect = true } = {}) {
  await tab.page.click('button#convert');
  return result(tab, collect);
}

// Clicks the button of the outcome's offer whose text matches `label` and
// resolves when that run has ended, as convert() does.
export async function retry(tab, label, { collect = true } = {}) {
  const clicked = await tab.page.$$eval('#offers button', (bs, source) => {
    const b = bs.find((x) => new RegExp(source).test(x.textContent));
    b?.click();  // the run starts at once: the last run's status is gone
    return b?.textContent;
  }, label.source);
  if (!clicked) throw new Error(`no offer matches ${label}`);
  return result(tab, collect);
}

// What the page shows once a run has ended.
async function result({ page }, collect) {
  await page.waitForSelector('pre#messages[data-status], #outcome[data-outcome="card-limit"]', { timeout: 120000 });
  const got = await page.evaluate((collect) => ({
    status: document.querySelector('pre#messages').dataset.status ?? null,
    messages: document.querySelector('pre#messages').textContent,
    outcome: document.querySelector('#outcome').textContent,
    kind: document.querySelector('#outcome').dataset.outcome,
    offers: [...document.querySelectorAll('#offers button')].map((b) => b.textContent),
    focused: document.activeElement.id,
    names: [...document.querySelectorAll('#downloads a[download][data-format="crd"]')].map((a) => a.getAttribute('download')),
    exports: [...document.querySelectorAll('#downloads a[download]:not([data-format="crd"])')]
      .map((a) => ({ format: a.dataset.format, name: a.getAttribute('download'), text: a.textContent })),
    archive: document.querySelector('#save-all a[download]')?.getAttribute('download'),
    // "(1,234 cards)" beside the preview's heading
    count: Number(document.querySelector('#card-count').textContent.replace(/[^0-9]/g, '')),
  }), collect);
  const cards = collect ? await previewCards(page) : [];
  return { ...got, cards, status: got.status === null ? NaN : Number(got.status) };  // NaN: no run ended
}

// Every card of the preview, in order ({ index, body }), as scrolling through
// it shows them: the page draws only the cards near the view, so the window
// is scrolled a screen at a time from the top to the end, and each list's
// cards are taken by their place in it (aria-posinset of aria-setsize). Each
// place must be shown once the list has been scrolled past; the window is
// back at the top at the end.
export async function previewCards(page) {
  return page.evaluate(async () => {
    const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    const lists = [...document.querySelectorAll('#cards ul')];
    const seen = lists.map(() => new Map());
    const look = () => lists.forEach((l, i) => {
      for (const c of l.querySelectorAll(':scope > .card')) {
        const at = Number(c.getAttribute('aria-posinset')), of = Number(c.getAttribute('aria-setsize'));
        if (!seen[i].has(at)) seen[i].set(at, { of, index: c.querySelector('.index').textContent, body: c.querySelector('.body').textContent });
      }
    });
    for (let y = 0; ; y += innerHeight) {
      scrollTo(0, y);
      await frame();
      look();
      if (y + innerHeight >= document.documentElement.scrollHeight) break;
    }
    scrollTo(0, 0);
    await frame();
    return seen.flatMap((m, i) => {
      if (!m.size) throw new Error(`list ${i + 1}: no card shown`);
      const n = [...m.values()][0].of;
      const list = [];
      for (let at = 1; at <= n; at++) {
        const c = m.get(at);
        if (!c || c.of !== n) throw new Error(`list ${i + 1}: card ${at} of ${n} not shown (${m.size} seen)`);
        list.push({ index: c.index, body: c.body });
      }
      if (m.size !== n) throw new Error(`list ${i + 1}: ${m.size} places for ${n} cards`);
      return list;
    });
  });
}

// Clicks the save link named `name` (a card file's, or Save all's) and
// returns the file the browser saved: { name, bytes }.
export async function save(tab, name) {
  const [got] = await saveBy(tab, [name], (page, n) => page.$eval(`a[download="${n}"]`, (a) => a.click()));
  if (!got) throw new Error(`saving ${name} did not finish`);
  return got;
}

// Clicks every save link of the list, the card files' and the exports', one
// after the other, as quickly as a mouse can, without waiting for any
// download; returns the files saved.
export async function saveQuickly(tab) {
  const links = await tab.page.$$('#downloads a[download]');
  const names = await Promise.all(links.map((a) => a.evaluate((x) => x.download)));
  let i = 0;
  return saveBy(tab, names, () => links[i++].click());
}

// Runs `click(page, name)` for each of `names` and waits until as many more
// downloads of those names have finished, or until none has come for 30
// seconds; returns them ({ name, bytes }), in no particular order. (Firefox
// may write a file of another name first, and rename it.)
async function saveBy(tab, names, click) {
  const before = new Set(tab.finished().map((f) => f.key)), wanted = new Set(names);
  const fresh = () => tab.finished().filter((f) => !before.has(f.key) && wanted.has(f.name));
  for (const n of names) await click(tab.page, n);
  let count = 0, since = Date.now();
  while (count < names.length && Date.now() - since < 30000 && !tab.failed()) {
    await new Promise((r) => setTimeout(r, 20));
    const now = fresh().length;
    if (now !== count) [count, since] = [now, Date.now()];
  }
  return fresh().map((f) => ({ name: f.name, bytes: fs.readFileSync(f.file) }));
}

// The command line of the golden case in `dir`: the options the page has
// controls for (`--codepage CP`, `--codepage=CP`, `--max-cards N`, ...) as
// { codepage, maxCards }, and the arguments after them.
export function goldenCommand(dir) {
  const args = fs.readFileSync(path.join(dir, 'cmd'), 'utf8').trim().split(/\s+/);
  const controls = { '--codepage': 'codepage', '--max-cards': 'maxCards' };
  const options = {};
  for (let m; (m = /^(--[a-z-]+)(?:=(.*))?$/.exec(args[0] ?? '')) && controls[m[1]];) {
    if (m[2] === undefined && args.length < 2) break;
    options[controls[m[1]]] = m[2] ?? args[1];
    args.splice(0, m[2] === undefined ? 2 : 1);
  }
  return { options, args };
}

// The files in `dir`, in the order the page lists card files: NAME-2 before NAME-10.
export function filesIn(dir) {
  return fs.readdirSync(dir).sort((a, b) => a.localeCompare(b, 'en', { numeric: true }))
    .map((f) => ({ name: f, bytes: fs.readFileSync(path.join(dir, f)) }));
}

// The exports the page offers, in its order: the program's --format and the
// ending of the file's name after the printout's name.
export const exportForms = [
  { format: 'csv', suffix: '.csv', text: 'Spreadsheet (CSV)' },
  { format: 'people-csv', suffix: '-people.csv', text: 'People (CSV)' },
  { format: 'vcard', suffix: '.vcf', text: 'Contacts (vCard)' },
  { format: 'json', suffix: '.json', text: 'Data (JSON)' },
  { format: 'xlsx', suffix: '.xlsx', text: 'Spreadsheet (xlsx)' },
  { format: 'labels', suffix: '-labels.pdf', text: 'Labels (PDF)' },
  { format: 'directory', suffix: '-directory.pdf', text: 'Directory (PDF)' },
];

// The command line's options for one export with the page's choices: the
// names for every export, the sheet for the labels, the paper for the
// directory, each only when chosen otherwise than the default.
export function choiceArgs(format, { names = '', sheet = '', paper = '' } = {}) {
  const args = [];
  if (names) args.push('--names', names);
  if (format === 'labels' && sheet) args.push('--sheet', sheet);
  if (format === 'directory' && paper) args.push('--paper', paper);
  return args;
}

// The program (PEWROL, else build/test/pewrol) run on a copy of `file` in a
// scratch folder once for each export, with `--codepage codepage` when given
// and the page's `choices` (choiceArgs): [{ format, name, bytes }], named as
// the page names them.
export function programExports(file, codepage = '', choices = {}) {
  const pewrol = process.env.PEWROL || path.join(root, 'build/test/pewrol');
  const dir = scratchDir('exports');
  try {
    const name = path.basename(file);
    fs.copyFileSync(file, path.join(dir, name));
    const base = name.replace(/\.[^.]*$/, '');
    return exportForms.map(({ format, suffix }) => {
      const args = [...(codepage ? ['--codepage', codepage] : []), '--format', format, ...choiceArgs(format, choices),
                    '--', name, base + suffix];
      const r = spawnSync(pewrol, args, { cwd: dir });
      if (r.error || r.status !== 0) throw new Error(`${pewrol} ${args.join(' ')}: status ${r.status} ${r.error ?? ''}`);
      return { format, name: base + suffix, bytes: fs.readFileSync(path.join(dir, base + suffix)) };
    });
  } finally {
    fs.rmSync(dir, { recursive: true });
  }
}

// What the page offers after a run against what the program gives for the
// same file: the status, the messages, the card files by name and their saved
// bytes, the exports of a run that succeeded, also saved, and no console
// error and no request beyond the page. `want` holds status, messages and
// files ({name, bytes}); `file` and `codepage` are the run's, for the exports.
export async function expectSavesAsProgram(tab, got, want, file, codepage = '', choices = {}) {
  assert.equal(got.status, want.status, 'status');
  assert.equal(got.messages, want.messages, 'messages');
  assert.deepEqual(got.names, want.files.map((f) => f.name), 'card files offered');
  for (const f of want.files) {
    const s = await save(tab, f.name);
    assert.equal(s.name, f.name, 'saved under its name');
    assert.ok(s.bytes.equals(f.bytes), `${f.name}: the same bytes as the program's`);
  }
  const exports = want.status === 0 ? programExports(file, codepage, choices) : [];
  assert.deepEqual(got.exports.map((x) => x.name), exports.map((x) => x.name), 'exports offered');
  // An export is made when its link is used: the first click waits for it
  // and saves it, and the link then says how large it is.
  const note = (name) => tab.page.$eval(`a[download="${name}"]`, (a) => a.parentElement.textContent);
  const sized = (n) => new RegExp(` \\(${n.toLocaleString('en')} bytes?\\)$`);
  for (const x of exports) {
    assert.doesNotMatch(await note(x.name), / bytes?\)$/, `${x.name}: not made before its link is used`);
    const s = await save(tab, x.name);
    assert.ok(s.bytes.equals(x.bytes), `${x.name}: the same bytes as the program's --format ${x.format}`);
    assert.match(await note(x.name), sized(x.bytes.length), `${x.name}: its size once made`);
  }
  assert.deepEqual(tab.log.errors, [], 'no console error');
  assert.deepEqual(tab.log.outside, [], 'no request leaves the page');
}

export function scratchDir(tag) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `pewrol-web-${tag}-`));
}
