// firefox.test.mjs - the web page opened from the disk in Firefox: a few golden
// cases converted through the page's controls give the golden status, the
// golden messages and the golden card files, byte for byte, and beside card
// files the program's own exports of the same printout (PEWROL, else
// build/test/pewrol).
//
//   FIREFOX=/usr/bin/firefox-esr node --test tests/web/firefox.test.mjs
//
// The browser test of page.test.mjs holds the page to the program in Chromium
// on every golden input; this one shows that the same page works in the other
// browser an office is likely to have. Firefox is driven over WebDriver BiDi
// and told to save downloads into a scratch folder without asking: a click on
// a save link saves the card file or the export there, as a user's click would. The tests of
// outcomes.mjs (what the page says about a run, and offers next) run here too.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  convert, expectSavesAsProgram, filesIn, goldenCommand, launchFirefox, openFirefox, root, scratchDir,
} from './browser.mjs';
import { pageTests } from './outcomes.mjs';

const golden = path.join(root, 'tests/golden');

// Golden cases with the page's options (all messages ASCII, so they read the
// same in any code page): a plain run, a re-saved file, a split, a damaged
// printout, a DOS code page.
const cases = [
  'sample',
  'sample-saved-as-utf16',
  'split-1800-households-at-599',
  'no-separator-after-some-cards',
  'codepage-850-accents',
];

function goldenCase(name) {
  const dir = path.join(golden, name);
  const { options, args } = goldenCommand(dir);
  const stdout = fs.readFileSync(path.join(dir, 'stdout'), 'latin1').replaceAll('\r\n', '\n');
  return {
    input: path.join(dir, 'in', args[0]),
    options,
    status: Number(fs.readFileSync(path.join(dir, 'status'), 'utf8')),
    messages: stdout.slice(stdout.indexOf('\n') + 1),
    files: fs.existsSync(path.join(dir, 'out')) ? filesIn(path.join(dir, 'out')) : [],
  };
}

let browser;
const saveDir = scratchDir('firefox');
before(async () => { browser = await launchFirefox(saveDir); });
after(async () => {
  await browser?.close();
  fs.rmSync(saveDir, { recursive: true, force: true });
});

for (const name of cases) {
  test(`golden case ${name} in Firefox`, async () => {
    const want = goldenCase(name);
    const tab = await openFirefox(browser, saveDir);
    try {
      const got = await convert(tab, want.input, { ...want.options, collect: false });
      const cards = want.files.reduce((n, f) => n + f.bytes.readUInt16LE(3), 0);
      assert.equal(got.count, cards, 'every card in the preview');
      await expectSavesAsProgram(tab, got, want, want.input, want.options.codepage);
    } finally {
      await tab.page.close();
    }
  });
}

// The labels on A4 sheets, the directory on A4, names in title case: the
// program's bytes for the same choices.
test('the sample on L7160 and A4, names in title case, in Firefox', async () => {
  const want = goldenCase('sample');
  const choices = { names: 'title', sheet: 'L7160', paper: 'a4' };
  const tab = await openFirefox(browser, saveDir);
  try {
    const got = await convert(tab, want.input, { ...choices, collect: false });
    await expectSavesAsProgram(tab, got, want, want.input, '', choices);
  } finally {
    await tab.page.close();
  }
});

pageTests(() => openFirefox(browser, saveDir));
