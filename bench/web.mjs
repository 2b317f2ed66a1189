// web.mjs - the web page's benchmark: a large directory converted in headless
// Chromium, from the click on Convert to the last card drawn.
//
//   node bench/web.mjs DIRECTORY-FILE [RUNS]      (bash bench/web.sh does it all)
//
// Each run opens the page afresh, picks the file, converts it and waits for the
// outcome. Reported, best and median of RUNS (default 5):
//   - the whole conversion as the user waits for it, from the click on Convert
//     to the first frame drawn with the cards (reading the file, the run of the
//     converter, its runs for the exports, the save links, the preview of
//     every card), and to the outcome shown before that frame;
//   - the converter's run alone, its runs for the four exports, and the
//     messages, save links and preview;
//   - the converter's memory (its WebAssembly heap), the page's JavaScript heap,
//     and the peak resident memory of the tab's renderer process.
import fs from 'node:fs';
import { convert, launch, open } from '../tests/web/browser.mjs';

const [file, runsArg] = process.argv.slice(2);
if (!file) {
  console.error('usage: node bench/web.mjs DIRECTORY-FILE [RUNS]');
  process.exit(1);
}
const runs = Number(runsArg || 5);

// Peak resident memory (VmHWM) of the renderer processes under `pid`, in bytes.
function rendererPeak(pid) {
  let peak = 0;
  for (const p of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const cmd = fs.readFileSync(`/proc/${p}/cmdline`, 'utf8');
      if (!cmd.includes('--type=renderer')) continue;
      const status = fs.readFileSync(`/proc/${p}/status`, 'utf8');
      const ppid = Number(/PPid:\s+(\d+)/.exec(status)[1]);
      if (!descends(ppid, pid)) continue;
      peak = Math.max(peak, Number(/VmHWM:\s+(\d+) kB/.exec(status)[1]) * 1024);
    } catch {}  // gone meanwhile
  }
  return peak;
}
function descends(p, root) {
  for (let i = 0; p > 1 && i < 20; i++) {
    if (p === root) return true;
    p = Number(/PPid:\s+(\d+)/.exec(fs.readFileSync(`/proc/${p}/status`, 'utf8'))[1]);
  }
  return p === root;
}

const sample = [];
for (let i = 0; i < runs; i++) {
  const browser = await launch();  // a fresh renderer, so its peak is this run's
  try {
    const tab = await open(browser);
    const got = await convert(tab, file, { collect: false });
    if (got.status !== 0) throw new Error(`status ${got.status}: ${got.messages}`);
    const m = await tab.page.evaluate(async () => {
      const took = (name) => performance.getEntriesByName(name, 'measure').pop().duration;
      // The next frame after the outcome: the cards are on the screen.
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r)));
      const start = performance.getEntriesByName('pewrol-convert', 'mark').pop().startTime;
      return {
        total: performance.now() - start,
        convert: took('pewrol-convert'),
        run: took('pewrol-run'),
        exports: took('pewrol-exports'),
        show: took('pewrol-show'),
        wasm: HEAPU8.length,
      };
    });
    const js = (await tab.page.metrics()).JSHeapUsedSize;
    sample.push({ ...m, js, rss: rendererPeak(browser.process().pid), cards: got.count });
  } finally {
    await browser.close();
  }
}

const sorted = (k) => sample.map((s) => s[k]).sort((a, b) => a - b);
const best = (k) => sorted(k)[0];
const median = (k) => sorted(k)[Math.floor(sample.length / 2)];
const ms = (k) => `${best(k).toFixed(0)} ms best, ${median(k).toFixed(0)} ms median`;
const mib = (v) => `${(v / 1048576).toFixed(1)} MiB`;
console.log(`${file}: ${(fs.statSync(file).size / 1e6).toFixed(2)} MB, ${sample[0].cards} cards, ${runs} runs`);
console.log(`click to cards on screen:   ${ms('total')}`);
console.log(`click to outcome shown:     ${ms('convert')}`);
console.log(`converter run:              ${ms('run')}`);
console.log(`the four exports' runs:     ${ms('exports')}`);
console.log(`messages, links, preview:   ${ms('show')}`);
console.log(`converter heap:             ${mib(median('wasm'))}`);
console.log(`page JavaScript heap:       ${mib(median('js'))}`);
console.log(`renderer peak resident:     ${mib(median('rss'))}`);
