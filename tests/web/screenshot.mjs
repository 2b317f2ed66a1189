// screenshot.mjs - the picture of the page in the README: the sample converted,
// its first cards in the preview.
//
//   node tests/web/screenshot.mjs [docs/web-page.png]
import path from 'node:path';
import { convert, launch, open, root } from './browser.mjs';

const out = path.resolve(process.argv[2] || path.join(root, 'docs/web-page.png'));
const browser = await launch();
try {
  const tab = await open(browser, { width: 1100, height: 1250 });
  await convert(tab, path.join(root, 'examples/stmarks.txt'));
  await tab.page.screenshot({ path: out });
  console.log(`wrote ${out}`);
} finally {
  await browser.close();
}
