// web.mjs - the web page's benchmark: directory files converted in headless
// Chromium as a user converts them, each run beside a run of the program on
// the same file.
//
//   node bench/web.mjs [--runs N] DIRECTORY-FILE...   (bash bench/web.sh does it all)
//
// The page is build/web/index.html, or the one PEWROL_PAGE names; the program
// is build/default/pewrol, or the one PEWROL names. PEWROL_BEFORE_PAGE names
// a second page to measure in the same runs ("before"), with the program
// PEWROL_BEFORE (else the same program). MEASURE names bench/measure's build
// (else build/bench/measure).
//
// Each run takes every file in turn and, for each page (after and before
// changing places every run), opens the page in a fresh browser, waits until
// its converter has started, picks the file and, half a second later (a
// person takes longer to reach the button), clicks Convert, then runs the
// program on the same file, the card file on tmpfs, as the page's pair. Taken
// in the page, with the time of the click as the origin:
//   - the outcome and links: the first frame drawn with the run's outcome
//     (pre#messages has data-status, which the page sets once the outcome
//     and the save links are in place; the links then shown are counted),
//     from the frame's animation callback to the end of its rendering work;
//   - the outcome in the page: when the outcome was set, without waiting for a
//     frame;
//   - the cards: the first frame drawn with the preview's cards (#cards
//     .card), as above;
//   - the peak resident memory (VmHWM) of the tab's renderer process (the
//     largest of the browser's renderers, its own pages' left out), once the
//     tab has gone idle after the cards, and before the click (the page
//     loaded, its converter started, the file picked);
//   - where the page has them, its own measures of reading the file (after
//     the click, or from the choice, where the page reads a file in when it
//     is chosen), the converter's run, its exports and its drawing
//     (performance.measure 'pewrol-*'), and the size of the converter's heap;
//   - then, where the page makes an export when its link is used, the time
//     each export link takes to make its file from a press on it, and the
//     renderer's peak and the converter's heap once all are made.
// Each run also opens an empty page in a fresh browser, for the peak of its
// renderer: the part of a tab's peak that is the browser's own.
// The program's run is timed by bench/measure (fork, exec and wait): the
// median of 5 runs, once the page run's browser has gone. Shown: medians with
// the least and the greatest, the ratios page/program taken run by run, and
// with a before page, after/before run by run.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, open, pagePath, root } from '../tests/web/browser.mjs';

const args = process.argv.slice(2);
let runs = 5;
if (args[0] === '--runs') {
  runs = Number(args[1]);
  args.splice(0, 2);
}
if (!args.length || !(runs >= 1)) {
  console.error('usage: node bench/web.mjs [--runs N] DIRECTORY-FILE...');
  process.exit(1);
}
const files = args.map((f) => path.resolve(f));

const measure = process.env.MEASURE || path.join(root, 'build/bench/measure');
const program = (p) => {
  const where = path.resolve(p);
  if (!fs.existsSync(where)) throw new Error(`no program ${where}`);
  return where;
};
const versions = [{
  name: 'after', page: path.resolve(pagePath),
  native: program(process.env.PEWROL || path.join(root, 'build/default/pewrol')),
}];
if (process.env.PEWROL_BEFORE_PAGE) {
  versions.push({
    name: 'before', page: path.resolve(process.env.PEWROL_BEFORE_PAGE),
    native: program(process.env.PEWROL_BEFORE || versions[0].native),
  });
}
for (const v of versions) {
  if (!fs.existsSync(v.page)) throw new Error(`no page ${v.page}`);
  v.url = pathToFileURL(v.page).href;
}
const shm = fs.existsSync('/dev/shm') ? '/dev/shm' : os.tmpdir();
const scratch = fs.mkdtempSync(path.join(shm, 'pewrol-web-bench-'));
process.on('exit', () => fs.rmSync(scratch, { recursive: true, force: true }));

// The renderer processes of the browser whose process is `pid`: a map of
// their process ids to their peak resident memory (VmHWM) in bytes. The
// browser's own pages (--top-chrome-webui) are left out.
function renderers(pid) {
  const found = new Map();
  for (const p of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      // Chromium sets its processes' titles: the arguments are one string, split by spaces.
      const cmd = fs.readFileSync(`/proc/${p}/cmdline`, 'utf8').split(/[\0 ]/);
      if (!cmd.includes('--type=renderer') || cmd.includes('--top-chrome-webui')) continue;
      const status = fs.readFileSync(`/proc/${p}/status`, 'utf8');
      if (!descends(Number(/PPid:\s+(\d+)/.exec(status)[1]), pid)) continue;
      found.set(p, Number(/VmHWM:\s+(\d+) kB/.exec(status)[1]) * 1024);
    } catch {}  // gone meanwhile
  }
  return found;
}
function descends(p, root) {
  for (let i = 0; p > 1 && i < 20; i++) {
    if (p === root) return true;
    p = Number(/PPid:\s+(\d+)/.exec(fs.readFileSync(`/proc/${p}/status`, 'utf8'))[1]);
  }
  return p === root;
}
// The largest peak of the renderers of `browser`: the tab's, which holds the
// page. (Chromium starts a renderer before it is needed and hands it to the
// next tab, so which process is the tab's cannot be told by when it came.)
function tabPeak(browser) {
  return Math.max(0, ...renderers(browser.process().pid).values());
}

// Set up in the page before the click: notes the click's time, when the
// outcome is set, and the first frames drawn with the outcome and with the
// cards. `window.pewrolBench.done` settles once both frames are seen.
function probe() {
  const b = window.pewrolBench = { click: NaN, outcomeSet: NaN, outcome: NaN, cards: NaN, links: 0, drawn: 0 };
  const messages = document.getElementById('messages');
  const ended = () => messages.dataset.status !== undefined;
  addEventListener('click', (e) => {
    if (Number.isNaN(b.click) && e.target.closest && e.target.closest('#convert')) b.click = e.timeStamp;
  }, true);
  new MutationObserver(() => {
    if (Number.isNaN(b.outcomeSet) && ended()) b.outcomeSet = performance.now();
  }).observe(messages, { attributes: true, attributeFilter: ['data-status'] });
  b.done = new Promise((resolve) => {
    let outcomeSeen = false, cardsSeen = false;
    // An animation callback sees what its frame will draw; a message posted
    // from it is handled once the frame's rendering work is done.
    const frame = () => {
      const outcome = !outcomeSeen && !Number.isNaN(b.click) && ended();
      const cards = !cardsSeen && !Number.isNaN(b.click) && document.querySelector('#cards .card') !== null;
      outcomeSeen ||= outcome;
      cardsSeen ||= cards;
      if (outcome || cards) {
        const after = new MessageChannel();
        after.port1.onmessage = () => {
          const t = performance.now();
          if (outcome) {
            b.outcome = t;
            b.links = document.querySelectorAll('#downloads a[download], #save-all a[download]').length;
          }
          if (cards) {
            b.cards = t;
            b.drawn = document.querySelectorAll('#cards .card').length;
          }
          if (!Number.isNaN(b.outcome) && !Number.isNaN(b.cards)) resolve();
        };
        after.port2.postMessage(0);
      }
      if (!outcomeSeen || !cardsSeen) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
}

// The figures of the run in the page, once it has drawn the cards and gone
// idle; times from the click, in ms.
async function collect() {
  const b = window.pewrolBench;
  let late;
  const timeout = new Promise((_, no) => { late = setTimeout(() => no(new Error('no cards drawn within 120 s')), 120000); });
  await Promise.race([b.done, timeout]);
  clearTimeout(late);
  await new Promise((r) => requestIdleCallback(r, { timeout: 2000 }));
  const took = (name) => performance.getEntriesByName(name, 'measure').pop()?.duration ?? NaN;
  return {
    outcome: b.outcome - b.click, outcomeSet: b.outcomeSet - b.click, cards: b.cards - b.click,
    links: b.links, drawn: b.drawn, status: Number(document.getElementById('messages').dataset.status),
    read: took('pewrol-read'), readAhead: took('pewrol-read-ahead'), run: took('pewrol-run'), exports: took('pewrol-exports'), show: took('pewrol-show'),
    heap: typeof HEAPU8 === 'undefined' ? NaN : HEAPU8.length,
  };
}

// Where the page makes a save link's file when the link is used: the time
// each export link takes to make its file from a press on it (for the first,
// the printout's reading in again with it), in ms by format, and the
// converter's heap after them all.
async function makeExports() {
  const took = {};
  for (const a of document.querySelectorAll('#downloads a[download][data-format]:not([data-format="crd"])')) {
    const item = a.parentElement, t = performance.now();
    a.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
    while (a.getAttribute('href') === '#' && a.parentElement === item) await new Promise((r) => setTimeout(r, 0));
    took[a.dataset.format] = performance.now() - t;
  }
  await new Promise((r) => requestIdleCallback(r, { timeout: 2000 }));
  return { took, heap: typeof HEAPU8 === 'undefined' ? NaN : HEAPU8.length };
}

let browserVersion = '';
async function pageRun(v, file) {
  const browser = await launch();  // a fresh renderer, so its peak is this run's
  try {
    browserVersion ||= await browser.version();
    const tab = await open(browser, { url: v.url });
    // The converter starts after the page has loaded; a user picks the file
    // later than that.
    await tab.page.waitForFunction(() => typeof calledRun === 'undefined' || calledRun === true, { timeout: 30000 });
    await tab.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 50))));
    const input = await tab.page.$('input#directory');
    await input.uploadFile(file);
    await new Promise((r) => setTimeout(r, 500));
    await tab.page.evaluate(probe);
    const ready = tabPeak(browser);
    await tab.page.click('button#convert');
    const m = await tab.page.evaluate(collect);
    if (m.status !== 0) throw new Error(`${v.page} on ${file}: status ${m.status}`);
    if (tab.log.errors.length) throw new Error(`${v.page} on ${file}: ${tab.log.errors.join('; ')}`);
    await new Promise((r) => setTimeout(r, 100));
    const rss = tabPeak(browser);
    // Then every export made, as when each link is used.
    const x = await tab.page.evaluate(makeExports);
    await new Promise((r) => setTimeout(r, 100));
    const made = Object.fromEntries(Object.entries(x.took).map(([k, v]) => [`make ${k}`, v]));
    return { ...m, ...made, ready, rss, rssMade: tabPeak(browser), heapMade: x.heap };
  } finally {
    await browser.close();
  }
}

// The peak of the renderer of a page with nothing on it, in the same browser:
// what of the tab's peak is the browser's own.
async function emptyPeak() {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1200, height: 900 });
    await page.goto('data:text/html,<!doctype html><title>empty</title><p>Empty.</p>', { waitUntil: 'load' });
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 200))));
    return tabPeak(browser);
  } finally {
    await browser.close();
  }
}

// The median of `nativeReps` runs of the program on `file`, the card file on
// tmpfs, in ms: one run alone is at the mercy of a browser still exiting.
const nativeReps = 5;
function nativeRun(v, file, out) {
  const r = spawnSync(measure, [String(nativeReps), v.native, file, out], { encoding: 'utf8' });
  if (r.error || r.status !== 0) throw new Error(`${measure} ${v.native} ${file}: ${r.error ?? r.stderr}`);
  return Number(r.stdout.split(' ')[1]) * 1000;
}

const sample = new Map();  // `${file} ${version}` -> [figures of each run]
const put = (file, v, m) => {
  const k = `${file} ${v.name}`;
  if (!sample.has(k)) sample.set(k, []);
  sample.get(k).push(m);
};
for (const file of files) {
  for (const v of versions) nativeRun(v, file, path.join(scratch, `${v.name}.crd`));  // a card file to replace
}
const empty = [];
for (let i = 0; i < runs; i++) {
  empty.push(await emptyPeak());
  for (const file of files) {
    const order = i % 2 ? [...versions].reverse() : versions;
    for (const v of order) {
      const m = await pageRun(v, file);
      await new Promise((r) => setTimeout(r, 250));  // the browser's last processes gone
      m.native = nativeRun(v, file, path.join(scratch, `${v.name}.crd`));
      put(file, v, m);
    }
  }
  process.stderr.write(`run ${i + 1} of ${runs} done\n`);
}

// Median (least-most) of the figures of `list`.
const stats = (list) => {
  const v = list.filter((x) => typeof x === 'number' && !Number.isNaN(x)).sort((a, b) => a - b);
  if (!v.length) return null;
  const n = v.length, med = n % 2 ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return { med, lo: v[0], hi: v[n - 1] };
};
const ms = (s) => (s ? `${s.med.toFixed(s.med < 100 ? 1 : 0)} ms (${s.lo.toFixed(1)}-${s.hi.toFixed(1)})` : '-');
const times = (s) => (s ? `${s.med.toFixed(2)}x (${s.lo.toFixed(2)}-${s.hi.toFixed(2)})` : '-');
const mib = (s) => (s ? `${(s.med / 1048576).toFixed(1)} MiB (${(s.lo / 1048576).toFixed(1)}-${(s.hi / 1048576).toFixed(1)})` : '-');
const count = (s) => (s ? (s.lo === s.hi ? s.med.toLocaleString('en') : `${s.lo}-${s.hi}`) : '-');

console.log(`\npewrol web benchmark: ${browserVersion}, headless, a 1200x900 window; ${runs} runs`);
for (const v of versions) console.log(`  ${v.name.padEnd(7)} page ${v.page}\n          program ${v.native}`);
console.log('  times from the click on Convert; median (least-most); page/program and after/before taken run by run');
console.log(`  the largest renderer with an empty page open instead peaks at ${mib(stats(empty))}`);
const rows = [
  ['click to the outcome and links drawn', (m) => m.outcome, ms],
  ['click to the outcome set in the page', (m) => m.outcomeSet, ms],
  ['click to the cards drawn', (m) => m.cards, ms],
  ['the program on the same file (tmpfs)', (m) => m.native, ms],
  ['page/program: outcome and links', (m) => m.outcome / m.native, times],
  ['page/program: cards', (m) => m.cards / m.native, times],
  ["the tab's renderer, peak resident (VmHWM)", (m) => m.rss, mib],
  ['  of it before the click', (m) => m.ready, mib],
  ['save links shown with the outcome', (m) => m.links, count],
  ['cards in the page when first drawn', (m) => m.drawn, count],
  ["page's own measure: reading the file", (m) => m.read, ms],
  ['  the same, read in when chosen', (m) => m.readAhead, ms],
  ["page's own measure: converter run", (m) => m.run, ms],
  ["page's own measure: exports", (m) => m.exports, ms],
  ["page's own measure: messages, links, cards", (m) => m.show, ms],
  ["converter's heap", (m) => m.heap, mib],
  ...['csv', 'people-csv', 'vcard', 'json'].map((f) => [`${f} export, made on first use`, (m) => m[`make ${f}`] ?? NaN, ms]),
  ["the renderer's peak, every export made", (m) => m.rssMade, mib],
  ["  the converter's heap then", (m) => m.heapMade, mib],
];
for (const file of files) {
  const size = fs.statSync(file).size;
  console.log(`\n${path.basename(file)}: ${(size / 1e6).toFixed(2)} MB`);
  console.log(`  ${''.padEnd(44)}${versions.map((v) => v.name.padEnd(30)).join('')}`);
  const of = (v) => sample.get(`${file} ${v.name}`);
  for (const [label, pick, show] of rows) {
    console.log(`  ${label.padEnd(44)}${versions.map((v) => show(stats(of(v).map(pick))).padEnd(30)).join('')}`);
  }
  if (versions.length > 1) {
    const [a, b] = versions.map(of);
    for (const [label, k] of [['outcome and links', 'outcome'], ['cards', 'cards'], ['the program', 'native']]) {
      console.log(`  ${`after/before: ${label}`.padEnd(44)}${times(stats(a.map((m, i) => m[k] / b[i][k])))}`);
    }
  }
}
console.log(`\n  command: ${[
  process.env.PEWROL_PAGE && `PEWROL_PAGE=${process.env.PEWROL_PAGE}`,
  process.env.PEWROL && `PEWROL=${process.env.PEWROL}`,
  process.env.PEWROL_BEFORE_PAGE && `PEWROL_BEFORE_PAGE=${process.env.PEWROL_BEFORE_PAGE}`,
  process.env.PEWROL_BEFORE && `PEWROL_BEFORE=${process.env.PEWROL_BEFORE}`,
  `RUNS=${runs}`, 'bash bench/web.sh'].filter(Boolean).join(' ')}`);
