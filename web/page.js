// page.js - the page's controls around the compiled converter.
//
// Runs before the converter's own start-up code, in the same scope: it hands
// the directory file's bytes and the chosen options to web_run(), then says
// in plain words what the run came to, shows the messages, offers each card
// file made for saving (several also as one ZIP) with the same households as
// CSV, vCard and JSON, each file made when its link is used, and draws the
// cards in view. The converter reads the letters
// of the messages and the cards: the page holds no character set of its own.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const form = $('form'), picker = $('directory'), codepage = $('codepage'), maxCards = $('max-cards');
  const names = $('names'), sheet = $('sheet'), paper = $('paper');
  const button = $('convert'), outcome = $('outcome'), offers = $('offers'), messages = $('messages');
  const saveAll = $('save-all'), downloads = $('downloads'), cards = $('cards'), cardCount = $('card-count');
  const drop = $('drop'), limitError = $('max-cards-error');

  let ready;
  const started = new Promise((resolve) => { ready = resolve; });
  Module.onRuntimeInitialized = () => ready();
  // The converter is built with WebAssembly's vector instructions, which
  // every current browser has. In one without them it would not even load:
  // a module of one function returning a vector tells before it is tried.
  const vectors = WebAssembly.validate(new Uint8Array([
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,  // "\0asm", version 1
    0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b,        // one type: () -> v128
    0x03, 0x02, 0x01, 0x00,                          // one function of it
    0x0a, 0x16, 0x01, 0x14, 0x00, 0xfd, 0x0c,        // its code: v128.const 0,
    ...new Array(16).fill(0), 0x0b,                  // end
  ]));
  const tooOld = 'This browser cannot run the converter: it lacks WebAssembly SIMD, which every current browser has.'
    + ' Update the browser, or open this page in a current Edge, Chrome, Firefox or Safari.';
  if (!vectors) Module.instantiateWasm = () => ({});  // never loaded: the page says why instead
  Module.print = () => {};
  Module.printErr = (text) => console.error(text);
  let stopped = false;  // the converter aborted: it cannot run again until the page is reloaded
  Module.onAbort = () => { stopped = true; };

  // Text from the converter's memory: UTF-8, a byte-order mark kept as a
  // character like any other.
  const utf8 = new TextDecoder('utf-8', { ignoreBOM: true });

  // The n bytes at `at` in the converter's memory as text, read by the
  // converter in the character set `cs`, as web_read_as() names it.
  function textAt(cs, at, n) {
    const p = ccall('web_text', 'number', ['string', 'number', 'number'], [cs, at, n]);
    if (!p) throw new Error(`no character set ${cs}`);
    return utf8.decode(HEAPU8.subarray(p, p + _web_text_size()));
  }

  // Card k of the last run's card file i as the converter reads it, after
  // _web_cards(i): its index line and body text, read as Windows-1252, each
  // row ending in a line feed.
  function cardOf(i, k) {
    const p = _web_card(i, k), split = p + _web_card_index_size();
    return { index: utf8.decode(HEAPU8.subarray(p, split)), body: utf8.decode(HEAPU8.subarray(split, p + _web_text_size())) };
  }

  // Bytes as a string of one character a byte, to look bytes up by.
  function byteKeys(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return s;
  }

  // Whole numbers with a comma between thousands, as the converter writes
  // them. (The browser's Intl formatters would do it too, but loading their
  // locale data costs the tab some 5 MiB.)
  const grouped = (n) => String(n).replace(/\B(?=(?:[0-9]{3})+$)/g, ',');
  const plural = (n, one, many) => `${grouped(n)} ${n === 1 ? one : many}`;
  // Names in the order a person counts them: a run of digits by its number
  // ("dir-2.crd" before "dir-10.crd"), the rest by its characters.
  function byNumber(a, b) {
    const pa = a.match(/[0-9]+|[^0-9]+/g) || [], pb = b.match(/[0-9]+|[^0-9]+/g) || [];
    for (let i = 0; i < Math.min(pa.length, pb.length); i++) {
      let x = pa[i], y = pb[i];
      if (x === y) continue;
      if (/^[0-9]/.test(x) && /^[0-9]/.test(y)) {
        x = x.replace(/^0+(?=.)/, '');
        y = y.replace(/^0+(?=.)/, '');
        if (x.length !== y.length) return x.length - y.length;
        if (x === y) continue;
      }
      return x < y ? -1 : 1;
    }
    return pa.length - pb.length;
  }

  // The outcome line: the text, its colour (`tone`) and what kind of outcome it
  // is (data-outcome).
  function say(text, tone = '', kind = '') {
    outcome.textContent = text;
    outcome.className = tone;
    if (kind) outcome.dataset.outcome = kind;
    else delete outcome.dataset.outcome;
  }

  // "Most cards in one card file": '' for no limit, the number as the
  // converter is to get it, or null when the field holds anything but a whole
  // number from 1 to 65535.
  function cardLimit() {
    const v = maxCards.value.trim();
    if (!v) return '';
    const n = /^[0-9]+$/.test(v) ? Number(v) : NaN;
    return n >= 1 && n <= 65535 ? String(n) : null;
  }

  // Shows or takes away the field's own message; true when its value will do.
  function checkLimit() {
    const ok = cardLimit() !== null;
    limitError.textContent = ok ? ''
      : `“${maxCards.value.trim()}” is not a whole number from 1 to 65535. Type one, or leave the field empty`
        + ' for one card file.';
    limitError.hidden = ok;
    if (ok) maxCards.removeAttribute('aria-invalid');
    else maxCards.setAttribute('aria-invalid', 'true');
    return ok;
  }

  // The save links of the last run, each with what makes its file: the card
  // files', Save all's and the exports'. A file is made when its link is
  // first used (pressed, clicked or its menu opened), and kept for the next
  // use: an export is a run of the converter of its own, which on a large
  // directory takes a good part of a second that a user who wants only the
  // card file should not wait for. A click on a link whose file is not made
  // yet waits for it and saves it, as any other click does.
  const saves = new Map();  // link -> { make, note, tail, url, done, needsDirectory }

  // The directory file's bytes again, for the exports (`pieces`, as
  // readIn() gives them): a run lets each piece go once it has read it, and
  // the page reads the file in again when an export is first asked for, so
  // that a run whose exports are not wanted never holds the directory beside
  // its card data and card file. `ready` says they are in, `why` why they
  // cannot be (then nothing waits), `back` settles when either is known, and
  // `fetch()` starts their reading when it has not begun.
  const noDirectory = () => ({ ready: true, why: '', back: Promise.resolve(), fetch: () => {}, pieces: null });
  let directory = noDirectory();

  // A link that saves the file `make()` gives (a Blob, or { why } in words
  // when it cannot be made) as `name`, its words `text`; `note(size)` goes
  // after it, given the file's bytes once it is made. `format` (data-format)
  // says which output it is. Returns the link and its note, to go in an item.
  function saveLink(name, text, note, format, make, needsDirectory = false) {
    const a = document.createElement('a');
    a.href = '#';  // the file's own address once it is made
    a.download = name;
    a.textContent = text;
    if (format) a.dataset.format = format;
    const tail = document.createElement('span');
    tail.textContent = note();
    saves.set(a, { make, note, tail, url: '', done: false, needsDirectory });
    return [a, tail];
  }

  // Makes the file of the save link `a` if it is not made yet. False when it
  // cannot be made: the link's item then says why in its place. Null when it
  // cannot be made yet, the directory being on its way back
  // (directory.back).
  function made(a) {
    const save = saves.get(a);
    if (!save) return false;
    if (save.done) return Boolean(save.url);
    if (save.needsDirectory && !directory.ready && !directory.why) {
      directory.fetch();
      return null;
    }
    save.done = true;
    performance.mark('pewrol-make');
    const file = save.make();
    performance.measure('pewrol-make', 'pewrol-make');
    if (file instanceof Blob) {
      save.url = URL.createObjectURL(file);
      a.href = save.url;
      save.tail.textContent = save.note(file.size);
      return true;
    }
    const item = a.parentElement;
    item.textContent = `${a.textContent}: ${a.download} could not be made${file.why ? `: ${file.why}` : '.'}`;
    item.tabIndex = -1;
    item.focus();
    return false;
  }
  // A pointer pressed on a link, or its menu opened ("Save link as..."), makes
  // its file before the click or the menu needs it.
  function prepare(e) {
    const a = e.target.closest && e.target.closest('a[download]');
    if (a && made(a) === null) directory.back.then(() => made(a));
  }

  // Chromium drops the downloads a page starts beyond ten a second, so clicks
  // on save links that come quicker than `spacing` apart are queued and saved
  // one after the other. A click with a free slot saves at once, as a plain
  // link does.
  const spacing = 150;  // ms
  let lastSave = -Infinity, queued = [], drain = 0;
  function saveClick(e) {
    const a = e.target.closest('a[download]');
    if (!a) return;
    const ready = made(a), plain = e.button === 0 && !e.ctrlKey && !e.metaKey && !e.shiftKey && !e.altKey;
    if (ready === null) {
      // Saved once it is made, a moment later, as a queued click is.
      e.preventDefault();
      directory.back.then(() => {
        if (saves.has(a) && made(a) && plain) queue(a);
      });
      return;
    }
    if (!ready) {
      e.preventDefault();
      return;
    }
    if (!plain) return;
    if (!queued.length && performance.now() - lastSave >= spacing) {
      lastSave = performance.now();
      return;
    }
    e.preventDefault();
    queue(a);
  }
  function queue(a) {
    queued.push({ href: a.href, name: a.download });
    if (!drain) drain = setTimeout(saveNext, Math.max(0, lastSave + spacing - performance.now()));
  }
  function saveNext() {
    const next = queued.shift();
    const a = document.createElement('a');
    a.href = next.href;
    a.download = next.name;
    a.hidden = true;
    document.body.append(a);
    a.click();
    a.remove();
    lastSave = performance.now();
    drain = queued.length ? setTimeout(saveNext, spacing) : 0;
  }

  // Takes away what the page shows of the last run: its outcome stays until
  // the caller says something else.
  function clear() {
    clearTimeout(drain);
    drain = 0;
    queued = [];
    for (const save of saves.values()) if (save.url) URL.revokeObjectURL(save.url);
    saves.clear();
    if (directory.pieces) directory.pieces.forEach(letGo);
    directory = noDirectory();
    delete messages.dataset.status;
    messages.textContent = '';
    offers.replaceChildren();
    saveAll.replaceChildren();
    saveAll.hidden = true;
    downloads.replaceChildren();
    lists = [];
    cards.replaceChildren();
    cardCount.textContent = '';
  }

  // The converter's last word on a file without a mark whose bytes from 0x80
  // up all form UTF-8 (an editor saved it again): read byte by byte, its
  // letters come out wrong and its columns shift. It is the run's last line,
  // or the one before "Done!".
  const saysUtf8 = (text) => / looks like UTF-8: run again with --codepage utf-8 if its letters are wrong\.\n(?:Done!\n)?$/
    .test(text);

  const heading = 'SURNAME/ADDRESS/PHONE';
  // Control characters, and the five bytes Windows-1252 leaves undefined
  // (which decode as C1 controls), show as U+FFFD, as the card lister prints
  // them: the bytes of a file that is no text reach the screen as neither
  // controls nor a wall of symbols.
  const printable = (text) => text.replace(/[\x00-\x09\x0b-\x1f\x7f-\x9f]/g, '\ufffd');

  // The last run's console as text. A directory line a message quotes is in
  // the directory's character set as it stands (`cs`), or already
  // Windows-1252 when the converter decoded a UTF-8 or UTF-16 file; the file
  // names it prints are UTF-8, as the page gave them.
  function consoleText(cs, names) {
    const at = _web_console(), size = _web_console_size();
    const part = (from, to) => textAt(cs, at + from, to - from);
    // The names beyond ASCII, looked up by their bytes, the longest first
    // where one begins another.
    const encoder = new TextEncoder();
    const wide = new Map();
    for (const n of new Set(names)) {
      const b = encoder.encode(n);
      if (b.some((x) => x >= 0x80)) wide.set(byteKeys(b), n);
    }
    if (!wide.size) return printable(part(0, size));
    const lengths = [...new Set([...wide.keys()].map((k) => k.length))].sort((a, b) => b - a);
    const first = new Set([...wide.keys()].map((k) => k.charCodeAt(0)));
    const keys = byteKeys(HEAPU8.subarray(at, at + size));
    let text = '', from = 0;
    for (let i = 0; i < size;) {
      const length = first.has(keys.charCodeAt(i)) ? lengths.find((l) => wide.has(keys.substr(i, l))) : undefined;
      if (!length) { i++; continue; }
      text += part(from, i) + wide.get(keys.substr(i, length));
      from = i += length;
    }
    return printable(text + part(from, size));
  }

  const retryAsUtf8 = { label: 'Convert again as UTF-8', codepage: 'utf-8' };
  const retryAt599 = { label: 'Convert again at 599 cards a file', maxCards: '599' };

  // What a run came to, in plain words: { kind, tone, text, offer, keep },
  // where `offer` is the retry that helps, and `keep` says whether the card
  // files made are worth saving. `run` holds the status, the messages
  // (`text`), the number of card files made and their names, the directory
  // file's name, and the code page chosen.
  function outcomeOf(run) {
    // Field by field: Debian's emscripten 3.1.6 may drop a destructuring
    // declaration when it minifies the script.
    const status = run.status, text = run.text, files = run.files, name = run.name;
    const codepage = run.codepage;
    const fail = (kind, words, offer) => ({ kind, tone: 'bad', text: words, offer, keep: false });
    if (status === 1) return fail('refused', 'The converter refused the settings: nothing was converted. See the messages.');
    if (status === 3) {
      return fail('failed', 'The conversion failed (the file could not be read, or the browser ran out of memory).'
        + ' No card file was made.');
    }
    if (status !== 0 && status !== 2) {
      return fail('failed', `The conversion ended with status ${status}. No card file was made.`);
    }

    // The converter refuses a file without a household, or one where no page
    // carries the heading, and says so also when another fault ended the run
    // first, as when the lines of a PDF make a household with no separator.
    if (/is not a directory printout: no page carries the SURNAME\/ADDRESS\/PHONE heading\.$/m.test(text)) {
      return fail('not-printout', `${name} is not a directory printout: no page of it carries the ${heading} heading.`
        + ' Choose the text file the directory program printed.');
    }
    if (/^No household found in .*; (?:.* is left as it was|nothing was written)\.$/m.test(text)) {
      return fail('not-printout', `${name} is not a directory printout: there is no household in it to put on a card.`
        + ' Choose the text file the directory program printed.');
    }
    // One card file holds at most 65,535 cards and 2 GB; shared out, the cards
    // of a run may take any number of files.
    if (/Directory too large for one card file\.$/m.test(text)) {
      return fail('too-large', `${name} has too many households for one card file, which holds at most 65,535 cards`
        + ' and 2 GB. Convert again at 599 cards a file to share them out over several card files.', retryAt599);
    }
    if (/ would be larger than 2 GB, the most one card file can hold/.test(text)) {
      return fail('too-large', `The cards of ${name} would pass 2 GB in a card file, the most one can hold.`
        + ' Convert again at 599 cards a file to share them out over more card files.', retryAt599);
    }
    if (saysUtf8(text)) {
      const as = codepageNames.get(codepage) ?? codepage;
      const why = `${name} looks like UTF-8 (saved again by a modern editor), but it was read as ${as}:`;
      return status === 0
        ? { kind: 'utf-8', tone: 'warn', keep: true, offer: retryAsUtf8,
            text: `${why} on the cards its accented letters show wrongly and its columns may be shifted.`
              + ' Convert again as UTF-8.' }
        : fail('utf-8', `${why} its columns shift, and the conversion stopped with no card file made.`
               + ' Convert again as UTF-8.', retryAsUtf8);
    }
    if (status === 2) {
      return fail('damaged', 'The printout is damaged: the conversion stopped and no card file was made.'
        + ' The messages say where.');
    }

    const ready = files > 1 ? `${files} card files are ready to save` : 'the card file is ready to save';
    // Anything said beyond "Done!" and the list of split card files is worth reading.
    const big = /Warning: ([0-9,]+) cards; Cardfile may not open or save more than 599\.$/m.exec(text);
    const names = new Set(run.names);
    const listed = (line) => {
      for (let at = line.indexOf(': '); at > 0; at = line.indexOf(': ', at + 1)) if (names.has(line.slice(0, at))) return true;
      return false;
    };
    const said = (line) => line && line !== 'Done!' && !listed(line) && !(big && line.endsWith(big[0]));
    const remarks = text.split('\n').some(said);
    // A page without the heading is read from where its own lines say: its
    // cards are worth a look above all.
    const malformed = /^Malformed page\.$/m.test(text);
    const look = malformed
      ? ' A page did not carry the directory\'s heading: the messages say where its households were read from.'
        + ' Check that page\'s cards.'
      : remarks ? ' Read the messages: some cards may need a look.' : '';
    if (big) {
      const n = grouped(Number(big[1].replaceAll(',', '')));
      return { kind: 'over-599', tone: 'warn', keep: true, offer: retryAt599,
               text: `Done: ${ready}, but ${files > 1 ? 'the largest holds' : 'it holds'} ${n} cards, and the card program`
                 + ` may not open or save more than 599.${look} Convert again at 599 cards a file for files it opens.` };
    }
    return { kind: remarks ? 'notes' : 'done', tone: 'good', keep: true, text: `Done: ${ready}.${look}` };
  }

  function cardName(name) {
    const dot = name.lastIndexOf('.');
    return (dot > 0 ? name.slice(0, dot) : name) + '.crd';
  }

  // The exports offered beside the card files, one save link each: the
  // link's words (`label`) and what the file holds (`holds`), the
  // converter's --format (the link's data-format), the end of the file's name
  // after the printout's (`suffix`), its MIME type, and `options()`: the
  // arguments of its run beyond the printout's letters and its --format, read
  // from the page's controls when the file is made. The converter lists its
  // exports once it has started; `exportOptions` gives a format the options
  // of controls of its own.
  const exportRows = [];
  const exportOptions = { labels: () => ['--sheet', sheet.value], directory: () => ['--paper', paper.value] };
  // The names in title case go with every export.
  const namesOption = () => (names.value ? ['--names', names.value] : []);
  // The ways of reading the letters from 128 up, as the converter names
  // them: the menu's choices, and the name an outcome gives the one chosen.
  const codepageNames = new Map();
  started.then(() => {
    for (const line of UTF8ToString(_web_codepages()).split('\n')) {
      if (!line) continue;
      const [value, name, when] = line.split('\t');
      codepageNames.set(value, name);
      codepage.add(new Option(value ? `${name} (${when})` : `${name}: ${when}`, value));
    }
  });
  started.then(() => {
    for (const line of UTF8ToString(_web_formats()).split('\n')) {
      if (!line) continue;
      const [format, suffix, type, label, holds] = line.split('\t');
      const own = exportOptions[format] || (() => []);
      exportRows.push({ format, label, suffix, type, holds, options: () => [...namesOption(), ...own()] });
    }
  });

  // The file of the export `row` for the last run `run` (its printout's
  // name, the code page chosen, the character set the converter read it in):
  // a Blob, or { why } with the converter's words when it refused. The
  // converter hands the export over in pieces as it writes it, each copied
  // into a Blob of its own (the browser holds their bytes apart from the
  // page's memory), which the export's Blob then joins.
  function exportFile(row, run) {
    if (directory.why) return { why: directory.why };
    feed = { pieces: directory.pieces, k: 0, base: 0, keep: true };
    const args = [...(run.codepage ? ['--codepage', run.codepage] : []), ...row.options(), '--format', row.format];
    const pieces = [];
    Module.pewrolPiece = (at, n) => { pieces.push(new Blob([HEAPU8.subarray(at, at + n)])); };
    let status;
    try {
      status = ccall('web_export', 'number', ['string'], [args.join('\n')]);
    } finally {
      Module.pewrolPiece = unexpectedPiece;
      feed = null;
    }
    if (status !== 0) return { why: consoleText(run.read, [run.name]).split('\n').slice(1).join(' ').trim() };
    return new Blob(pieces, { type: row.type });
  }
  // Only an export writes to standard output.
  const unexpectedPiece = () => { throw new Error('output on standard output outside an export'); };
  Module.pewrolPiece = unexpectedPiece;

  // Once the converter has started, it converts a printout of its own and
  // reads back what the page reads of a run, the page's letters and its
  // cards. The browser compiles the converter's code quickly when it is first
  // called, and well only once it has run a while: without this the
  // converter's first run on 600 households takes 11-15 ms, and every later
  // one 2-3. Nothing of it is shown. The exports are left out: making each
  // would leave the converter's memory some 8 MiB larger for good, and an
  // export runs long enough to have its code compiled well as it goes.
  started.then(() => {
    const lines = [];
    for (let h = 0; h < warmUpHouseholds; h++) {
      if (h % 60 === 0) {
        if (h) lines.push(warmUpFooter);
        lines.push(' '.repeat(28) + 'First Church', ' '.repeat(25) + 'Membership Directory',
                   ' '.repeat(24) + 'Directory as of May 1, 2024', ' '.repeat(33) + `Page ${h / 60 + 1}`,
                   'SURNAME/ADDRESS/PHONE          HEAD/SPOUSE    CHILDREN', '='.repeat(72));
      }
      lines.push(`FAMILY${h}`.padEnd(31) + `Ann${h} & Al`, `  ${h} Elm St`.padEnd(33) + 'Bo', '  ' + '-'.repeat(48));
    }
    lines.push(warmUpFooter, '');
    const bytes = new TextEncoder().encode(lines.join('\r\n'));
    _web_input(bytes.length);
    feed = { pieces: [bytes], k: 0, base: 0, keep: false };
    const status = ccall('web_run', 'number', ['string', 'string', 'string'], ['first.txt', 'first.crd', '']);
    feed = null;
    const cards = status === 0 && _web_files() === 1 ? _web_cards(0) : 0;
    consoleText(UTF8ToString(_web_read_as()), []);
    if (cards > 0) cardOf(0, 0);
    _web_input(0);
    // What it came to, for the tests: a warm-up that converts nothing warms
    // little of the converter.
    performance.mark('pewrol-warm-up', { detail: { status, cards } });
  });
  const warmUpHouseholds = 1500;
  const warmUpFooter = 'Church use only: ____ checked ____ updated';

  // The bytes of the last run's card file i, where the converter holds them.
  function cardFileBytes(i) {
    const at = _web_file_data(i);
    return HEAPU8.subarray(at, at + _web_file_size(i));
  }

  // The cards preview: each card file's cards in a list as tall as all of
  // them, in rows of as many as fit side by side, where only the cards in
  // view and those up to a window's height above and below it are drawn,
  // each placed by its number: scrolling draws the others as they come near.
  // A screen reader still hears one list of all the file's cards: each card
  // drawn tells its place in it (aria-posinset of aria-setsize).
  let lists = [];  // { i, n, list, read (the converter has read its cards), drawn: Map card number -> li }
  let box = null;  // a card's width and height and the gap between cards, in CSS pixels; null: to be measured

  function cardItem(l, k) {
    if (!l.read) l.read = _web_cards(l.i) === l.n;
    const c = l.read ? cardOf(l.i, k) : { index: '', body: '' };
    const card = document.createElement('li');
    card.className = 'card';
    card.setAttribute('aria-setsize', String(l.n));
    card.setAttribute('aria-posinset', String(k + 1));
    const index = document.createElement('div');
    index.className = 'index';
    index.textContent = c.index;
    const body = document.createElement('pre');
    body.className = 'body';
    body.textContent = c.body;
    card.append(index, body);
    return card;
  }

  // How many cards a row of the list `l` holds, and the height of a row with
  // the gap below it, in CSS pixels.
  function rowsOf(l) {
    const across = Math.max(1, Math.floor((l.list.clientWidth + box.gap) / (box.width + box.gap)));
    return { across, height: box.height + box.gap };
  }

  // Draws the cards in view and near it, takes away those gone far from it,
  // and on a new width of the preview (`fresh`) lays every list out again.
  function showCards(fresh = false) {
    if (!lists.length) return;
    if (fresh) {
      box = null;
      for (const l of lists) {
        for (const card of l.drawn.values()) card.remove();
        l.drawn.clear();
      }
    }
    if (!box) {
      // Every card is as large as the first: its index line and body have
      // fixed heights, and a longer text scrolls within the card.
      const l = lists[0], first = cardItem(l, 0);
      l.list.append(first);
      box = { width: first.offsetWidth, height: first.offsetHeight, gap: parseFloat(getComputedStyle(l.list).rowGap) || 0 };
      first.remove();
      for (const m of lists) {
        const { across, height } = rowsOf(m);
        m.list.style.height = `${Math.ceil(m.n / across) * height - box.gap}px`;
      }
    }
    const view = innerHeight;
    for (const l of lists) {
      const { across, height } = rowsOf(l);
      const top = l.list.getBoundingClientRect().top;
      const rows = Math.ceil(l.n / across);
      const from = Math.max(0, Math.floor((-view - top) / height)) * across;
      const to = Math.min(rows, Math.ceil((2 * view - top) / height)) * across;
      for (const [k, card] of l.drawn) {
        if (k < from || k >= to) {
          card.remove();
          l.drawn.delete(k);
        }
      }
      for (let k = from; k < Math.min(to, l.n); k++) {
        if (l.drawn.has(k)) continue;
        const card = cardItem(l, k);
        card.style.left = `${(k % across) * (box.width + box.gap)}px`;
        card.style.top = `${Math.floor(k / across) * height}px`;
        l.list.append(card);
        l.drawn.set(k, card);
      }
    }
  }
  addEventListener('scroll', () => showCards(), { passive: true });
  let shownWidth = 0;
  new ResizeObserver(() => {
    if (cards.clientWidth !== shownWidth) showCards(true);
    shownWidth = cards.clientWidth;
  }).observe(cards);

  // Adds the preview of card file i, `n` cards, named `name`: under a heading
  // of its own when the run made several.
  function addCards(i, n, name, several) {
    const section = document.createElement('section');
    section.className = 'cardfile';
    section.setAttribute('aria-label', `Cards of ${name}`);
    if (several) {
      const h = document.createElement('h3');
      h.textContent = `${name}: ${plural(n, 'card', 'cards')}`;
      section.append(h);
    }
    const list = document.createElement('ul');
    list.className = 'cards-list';
    list.setAttribute('aria-label', `${plural(n, 'card', 'cards')} of ${name}`);
    section.append(list);
    cards.append(section);
    lists.push({ i, n, list, read: false, drawn: new Map() });
  }

  // Counts the runs begun and the files chosen: a run whose file was replaced
  // while it read the file shows nothing.
  let turn = 0;

  // The directory file's bytes as the browser hands them over, in pieces of
  // `pieceSize` (the last may be shorter): the converter takes them through
  // web_read() (`feed`), and a run lets each go once it has read it. The
  // browser hands them over into one buffer, used again for each, and they
  // are copied from it into pieces of the page's own: memory a file stream
  // has had is given back only when the collector next runs. False when
  // another run or file took the page's turn meanwhile.
  const pieceSize = 1 << 20;
  async function readIn(file, mine) {
    const size = file.size, pieces = [];
    const stream = file.stream();
    let reader, room = null;
    try {
      reader = stream.getReader({ mode: 'byob' });
      room = new Uint8Array(Math.max(1, Math.min(pieceSize, size)));
    } catch {
      reader = stream.getReader();
    }
    let from = 0, piece = null, filled = 0;
    for (;;) {
      const got = room ? await reader.read(room) : await reader.read();
      if (got.done) break;
      if (mine !== turn) {
        reader.cancel();
        return false;
      }
      const value = got.value;
      if (value.length > size - from) {
        from = Infinity;  // longer than when it was chosen
        break;
      }
      for (let at = 0; at < value.length;) {
        if (!piece) {
          piece = new Uint8Array(Math.min(pieceSize, size - from - at));
          filled = 0;
        }
        const m = Math.min(piece.length - filled, value.length - at);
        piece.set(value.subarray(at, at + m), filled);
        filled += m;
        at += m;
        if (filled === piece.length) {
          pieces.push(piece);
          piece = null;
        }
      }
      from += value.length;
      if (room) room = new Uint8Array(value.buffer);  // handed back, whole again
    }
    if (from !== size) throw new Error(`${file.name} changed while it was read`);
    return pieces;
  }

  // The directory the converter is reading through web_read(): its
  // `pieces`, of which piece k begins at byte `base`; each piece read to its
  // end is let go unless `keep` says it is read again (the exports'). Null
  // outside a run.
  let feed = null;
  Module.pewrolRead = (p, n, from) => {
    if (!feed) return -1;
    let got = 0;
    while (got < n) {
      while (feed.k > 0 && from < feed.base && feed.pieces[feed.k - 1]) feed.base -= feed.pieces[--feed.k].length;
      while (feed.k < feed.pieces.length && feed.pieces[feed.k] && from >= feed.base + feed.pieces[feed.k].length) {
        feed.base += feed.pieces[feed.k++].length;
      }
      if (feed.k >= feed.pieces.length) break;  // the end
      const piece = feed.pieces[feed.k];
      if (!piece || from < feed.base) return -1;  // let go already
      const at = from - feed.base, m = Math.min(n - got, piece.length - at);
      HEAPU8.set(piece.subarray(at, at + m), p + got);
      got += m;
      from += m;
      if (at + m === piece.length && !feed.keep) {
        feed.pieces[feed.k++] = null;
        feed.base += piece.length;
        letGo(piece);  // its length 0 from here on
      }
    }
    return got;
  };
  // Gives a piece's memory back at once, where the browser can, rather than
  // when its collector next runs.
  const letGo = (piece) => { if (piece.buffer.transfer) piece.buffer.transfer(0); };

  // Reads the directory `file` in again after the run `mine`, for the
  // exports, and says in `d` (the page's `directory`) whether it is in or
  // why not.
  async function bringBack(d, file, mine) {
    performance.mark('pewrol-read-again');
    try {
      const pieces = mine === turn ? await readIn(file, mine) : false;
      if (!pieces) {
        d.why = 'another conversion began';
        return;
      }
      d.pieces = pieces;
      d.ready = true;
      performance.measure('pewrol-read-again', 'pewrol-read-again');
    } catch (e) {
      d.why = /changed while it was read$/.test(e.message)
        ? `${file.name} changed after it was converted: convert it again`
        : e instanceof RangeError ? 'the browser has no memory left for the directory file'
        : `${file.name} could not be read again (${e.message}): convert it again`;
    }
  }

  async function convert() {
    const file = picker.files[0];
    if (!vectors) {
      say(tooOld, 'bad');
      return;
    }
    if (!file) {
      say('Choose a directory printout first.', 'bad');
      picker.focus();
      return;
    }
    const limit = cardLimit();
    if (limit === null) {
      clear();
      checkLimit();
      say('Not converted: “Most cards in one card file” takes a whole number from 1 to 65535, or nothing.', 'bad',
          'card-limit');
      maxCards.focus();
      return;
    }
    checkLimit();
    // The file chosen and not yet converted has been read in already, or is
    // being read: the run takes those bytes, in the chosen file's turn.
    const ahead = early !== null && early.file === file && early.turn === turn ? early : null;
    early = null;
    const mine = ahead ? turn : ++turn;
    lettersUsed = true;
    performance.mark('pewrol-convert');
    button.disabled = true;
    form.setAttribute('aria-busy', 'true');
    clear();
    say(`Converting ${file.name}…`);
    try {
      await started;
      if (mine !== turn) return;
      // Timings of the reading, the run and the showing, for the benchmark.
      performance.mark('pewrol-read');
      const pieces = await (ahead ? ahead.read : readIn(file, mine));
      if (!pieces) return;
      performance.measure('pewrol-read', 'pewrol-read');
      const cp = codepage.value;
      const options = [];
      if (cp) options.push('--codepage', cp);
      if (limit) options.push('--max-cards', limit);

      performance.mark('pewrol-run');
      _web_input(file.size);
      feed = { pieces, k: 0, base: 0, keep: false };
      let status;
      try {
        status = ccall('web_run', 'number', ['string', 'string', 'string'],
                       [file.name, cardName(file.name), options.join('\n')]);
      } finally {
        feed = null;
        for (const piece of pieces) if (piece) letGo(piece);  // those a run that stopped early did not read
      }
      performance.measure('pewrol-run', 'pewrol-run');

      performance.mark('pewrol-show');
      const made = [];
      for (let i = 0; i < _web_files(); i++) made.push({ i, name: UTF8ToString(_web_file_name(i)) });
      made.sort((a, b) => byNumber(a.name, b.name));

      // The character set the converter read the directory's text in: its
      // quotes of the directory in the messages are in it.
      const read = UTF8ToString(_web_read_as());
      const text = consoleText(read, [file.name, cardName(file.name), ...made.map((f) => f.name)]);
      const cut = text.indexOf('\n');
      $('banner').textContent = cut < 0 ? text : text.slice(0, cut);
      const shown = cut < 0 ? '' : text.slice(cut + 1);
      const result = outcomeOf({ status, text: shown, files: made.length, names: made.map((f) => f.name), name: file.name,
                                 codepage: cp });
      const offered = result.keep ? made : [];
      const run = { name: file.name, codepage: cp, read };

      messages.textContent = shown;
      let total = 0;
      for (const f of offered) {
        const n = Math.max(0, _web_card_count(f.i)), size = _web_file_size(f.i);
        total += n;
        const li = document.createElement('li');
        li.append(...saveLink(f.name, `Save ${f.name}`, () => ` (${plural(n, 'card', 'cards')}, ${plural(size, 'byte', 'bytes')})`,
                              'crd', () => new Blob([cardFileBytes(f.i)], { type: 'application/octet-stream' })));
        downloads.append(li);
        if (n) addCards(f.i, n, f.name, offered.length > 1);
      }
      // The same households for other programs, each from a run of its own
      // on the same printout and letters: only beside card files worth saving.
      const base = cardName(file.name).slice(0, -'.crd'.length);
      if (offered.length) {
        for (const row of exportRows) {
          const name = base + row.suffix;
          const li = document.createElement('li');
          li.append(...saveLink(name, row.label,
                                (size) => `: ${name}, ${row.holds}${size === undefined ? '' : ` (${plural(size, 'byte', 'bytes')})`}`,
                                row.format, () => exportFile(row, run), true));
          downloads.append(li);
        }
      }
      if (offered.length > 1) {
        const zip = () => zipArchive(offered.map((f) => {
          const bytes = cardFileBytes(f.i);
          return { name: f.name, bytes, blob: bytes };
        }), new Date()) || { why: 'the archive would pass 4 GiB' };
        saveAll.append(...saveLink(`${base}.zip`, 'Save all (ZIP)', (size) => ` (${offered.length} card files in one`
          + `${size === undefined ? '' : `, ${plural(size, 'byte', 'bytes')}`})`, '', zip));
        saveAll.hidden = false;
      }
      if (offered.length) cardCount.textContent = `(${plural(total, 'card', 'cards')})`;
      // The cards in view are drawn once the outcome and the links are on the
      // screen: reading the cards of a large card file takes the converter a
      // frame or two.
      requestAnimationFrame(() => setTimeout(() => {
        if (mine === turn) showCards();
      }));
      // The directory's bytes again when an export needs them.
      if (offered.length) {
        let begin;
        const d = directory = { ready: false, why: '', back: new Promise((r) => { begin = r; }), fetch: null, pieces: null };
        d.fetch = () => {
          d.fetch = () => {};
          begin(bringBack(d, file, mine));
        };
      }
      if (result.offer) {
        const retry = document.createElement('button');
        retry.type = 'button';
        retry.textContent = result.offer.label;
        const offer = result.offer;
        retry.addEventListener('click', () => {
          if (offer.codepage) codepage.value = offer.codepage;
          if (offer.maxCards) maxCards.value = offer.maxCards;
          convert();
        });
        offers.append(retry);
      }
      say(result.text, result.tone, result.kind);
      messages.dataset.status = String(status);
      performance.measure('pewrol-show', 'pewrol-show');
      performance.measure('pewrol-convert', 'pewrol-convert');
    } catch (e) {
      console.error(e);
      say(stopped ? 'The converter stopped in this browser: reload the page to try again.'
                  : `The conversion could not run: ${e.message}.`, 'bad');
    } finally {
      button.disabled = stopped;
      form.removeAttribute('aria-busy');
      if (mine === turn) outcome.focus();
    }
  }

  form.addEventListener('submit', (e) => {
    e.preventDefault();
    convert();
  });
  for (const links of [downloads, saveAll]) {
    links.addEventListener('click', saveClick);
    links.addEventListener('pointerdown', prepare);
    links.addEventListener('contextmenu', prepare);
  }
  if (!vectors) {
    say(tooOld, 'bad', 'no-simd');
    button.disabled = true;
  }
  maxCards.addEventListener('change', checkLimit);
  maxCards.addEventListener('input', () => { if (!limitError.hidden) checkLimit(); });

  // The letters choice is the file's: each new file starts at Windows-1252,
  // the printing program's own, unless the choice was made for it (after the
  // last conversion, and not yet used by one). So a file that "Convert again
  // as UTF-8" mended does not have the next one read as UTF-8 too.
  let lettersUsed = false;
  codepage.addEventListener('change', () => { lettersUsed = false; });

  // The file just chosen, read into the converter before Convert is pressed
  // so that the run begins at the press: { file, turn, read (as readIn()) }.
  // Null once a run has taken it.
  let early = null;

  // A new directory file: what the page showed was about the one before.
  function chosen() {
    if (!picker.files[0] || !vectors) return;
    const mine = ++turn, file = picker.files[0];
    clear();
    if (early) early.read.then((pieces) => { if (pieces) pieces.forEach(letGo); }, () => {});  // a file never converted
    // Timed for the benchmark, from the choice until the bytes are in.
    performance.mark('pewrol-read-ahead');
    early = { file, turn: mine, read: started.then(() => mine === turn && readIn(file, mine)) };
    early.read.then((done) => { if (done) performance.measure('pewrol-read-ahead', 'pewrol-read-ahead'); },
                    () => {});  // a failure is said by the run that takes it, if one does
    const back = lettersUsed && codepage.value !== '';
    if (back) codepage.value = '';
    lettersUsed = false;
    say(`${picker.files[0].name} is ready: Convert when the settings are right.`
      + (back ? ' Letters from 128 up are back at Windows-1252, as for every new file.' : ''));
  }

  // A file dropped anywhere on the page is taken as the directory file, so that
  // a near miss does not make the browser open the file instead.
  const hasFiles = (e) => e.dataTransfer && Array.from(e.dataTransfer.types).includes('Files');
  window.addEventListener('dragover', (e) => {
    if (!hasFiles(e)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
    drop.classList.add('over');
  });
  window.addEventListener('dragleave', (e) => {
    if (!e.relatedTarget) drop.classList.remove('over');
  });
  window.addEventListener('drop', (e) => {
    if (!hasFiles(e)) return;
    e.preventDefault();
    drop.classList.remove('over');
    if (e.dataTransfer.files.length) {
      picker.files = e.dataTransfer.files;
      chosen();
      button.focus();
    }
  });
  picker.addEventListener('change', chosen);
})();
