// browser.mjs - the web page in headless Chromium, driven as a user would:
// pick a file, set the options, press Convert, save the card files.
// Shared by the browser test, the screenshot of the README and the benchmark.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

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

const ownRequest = (url) => url === pageUrl || url.startsWith('blob:') || url.startsWith('data:');

// Records the tab's console errors, its uncaught errors and every request that
// is not for the page itself, in the log returned.
export function watch(page) {
  const log = { errors: [], outside: [] };
  page.on('console', (m) => { if (m.type() === 'error') log.errors.push(m.text()); });
  page.on('pageerror', (e) => log.errors.push(String(e)));
  page.on('request', (r) => { if (!ownRequest(r.url())) log.outside.push(r.url()); });
  return log;
}

// Opens the page in a new tab, watched, where a request beyond the page is
// refused; saved files go to `saveDir`.
export async function open(browser, { saveDir, width = 1200, height = 900 } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  const log = watch(page);
  await page.setRequestInterception(true);
  page.on('request', (r) => (ownRequest(r.url()) ? r.continue() : r.abort()));
  const cdp = await page.createCDPSession();
  const saved = new Map();  // download guid -> { name, state }
  if (saveDir) {
    await cdp.send('Browser.setDownloadBehavior',
      { behavior: 'allowAndName', downloadPath: saveDir, eventsEnabled: true });
    cdp.on('Browser.downloadWillBegin', (e) => saved.set(e.guid, { name: e.suggestedFilename, state: 'inProgress' }));
    cdp.on('Browser.downloadProgress', (e) => { if (saved.has(e.guid)) saved.get(e.guid).state = e.state; });
  }
  await page.goto(pageUrl, { waitUntil: 'load' });
  return { page, log, cdp, saved, saveDir };
}

// Converts the file at `file` with the page's controls; resolves when the run
// has ended (pre#messages has data-status). `collect: false` leaves the cards'
// text in the page.
export async function convert(tab, file, { codepage = '', maxCards = '', collect = true } = {}) {
  const { page } = tab;
  const input = await page.$('input#directory');
  await input.uploadFile(file);
  await page.select('select#codepage', codepage);
  await page.$eval('input#max-cards', (el, v) => { el.value = v; }, String(maxCards));
  await page.click('button#convert');
  await page.waitForSelector('pre#messages[data-status]', { timeout: 120000 });
  return page.evaluate((collect) => ({
    status: Number(document.querySelector('pre#messages').dataset.status),
    messages: document.querySelector('pre#messages').textContent,
    outcome: document.querySelector('#outcome').textContent,
    names: [...document.querySelectorAll('#downloads a[download]')].map((a) => a.getAttribute('download')),
    count: document.querySelectorAll('#cards .card').length,
    cards: collect ? [...document.querySelectorAll('#cards .card')].map((c) => ({
      index: c.querySelector('.index').textContent,
      body: c.querySelector('.body').textContent,
    })) : [],
  }), collect);
}

// Clicks the save link of `name` and returns the bytes the browser saved.
export async function save(tab, name) {
  const { page, saved, saveDir } = tab;
  const before = new Set(saved.keys());
  await page.$eval(`#downloads a[download="${name}"]`, (a) => a.click());
  let guid, d;
  for (const end = Date.now() + 30000; ; await new Promise((r) => setTimeout(r, 10))) {
    [guid, d] = [...saved].find(([g, x]) => !before.has(g) && x.state !== 'inProgress') || [];
    if (d) break;
    if (Date.now() > end) throw new Error(`saving ${name} did not finish`);
  }
  if (d.state !== 'completed') throw new Error(`saving ${name}: ${d.state}`);
  const bytes = fs.readFileSync(path.join(saveDir, guid));
  return { name: d.name, bytes };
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

export function scratchDir(tag) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `pewrol-web-${tag}-`));
}
