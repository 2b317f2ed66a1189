// page.js - the page's controls around the compiled converter.
//
// Runs before the converter's own start-up code, in the same scope: it hands
// the directory file's bytes and the chosen options to web_run(), then says
// in plain words what the run came to, shows the messages, offers each card
// file made for saving (several also as one ZIP) with the same households as
// CSV, vCard and JSON, and draws their cards. The converter reads the letters
// of the messages and the cards: the page holds no character set of its own.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const form = $('form'), picker = $('directory'), codepage = $('codepage'), maxCards = $('max-cards');
  const button = $('convert'), outcome = $('outcome'), offers = $('offers'), messages = $('messages');
  const saveAll = $('save-all'), downloads = $('downloads'), cards = $('cards'), cardCount = $('card-count');
  const drop = $('drop'), limitError = $('max-cards-error');

  let ready;
  const started = new Promise((resolve) => { ready = resolve; });
  Module.onRuntimeInitialized = () => ready();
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

  // The cards of the last run's card file i, as the converter reads them:
  // index line and body text, read as Windows-1252, each row ending in a line
  // feed. None when it is no card file.
  function cardsOf(i) {
    const n = _web_cards(i);
    if (n <= 0) return [];
    const p = _web_cards_text();
    const text = utf8.decode(HEAPU8.subarray(p, p + _web_cards_text_size()));
    const from = _web_cards_at() >> 2;
    const at = HEAPU32.subarray(from, from + 2 * n + 1);
    const list = new Array(n);
    for (let k = 0; k < n; k++) {
      list[k] = { index: text.slice(at[2 * k], at[2 * k + 1]), body: text.slice(at[2 * k + 1], at[2 * k + 2]) };
    }
    return list;
  }

  // Bytes as a string of one character a byte, to look bytes up by.
  function byteKeys(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return s;
  }

  const number = new Intl.NumberFormat('en');
  const plural = (n, one, many) => `${number.format(n)} ${n === 1 ? one : many}`;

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

  // Chromium drops the downloads a page starts beyond ten a second, so clicks
  // on save links that come quicker than `spacing` apart are queued and saved
  // one after the other. A click with a free slot saves at once, as a plain
  // link does.
  const spacing = 150;  // ms
  let lastSave = -Infinity, queued = [], drain = 0;
  function saveClick(e) {
    const a = e.target.closest('a[download]');
    if (!a || e.button !== 0 || e.ctrlKey || e.metaKey || e.shiftKey || e.altKey) return;
    const now = performance.now();
    if (!queued.length && now - lastSave >= spacing) {
      lastSave = now;
      return;
    }
    e.preventDefault();
    queued.push({ href: a.href, name: a.download });
    if (!drain) drain = setTimeout(saveNext, Math.max(0, lastSave + spacing - now));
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

  let links = [];  // object URLs of the last run's files

  // Takes away what the page shows of the last run: its outcome stays until
  // the caller says something else.
  function clear() {
    clearTimeout(drain);
    drain = 0;
    queued = [];
    for (const url of links) URL.revokeObjectURL(url);
    links = [];
    delete messages.dataset.status;
    messages.textContent = '';
    offers.replaceChildren();
    saveAll.replaceChildren();
    saveAll.hidden = true;
    downloads.replaceChildren();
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
  // file's name and bytes, and the code page chosen.
  function outcomeOf(run) {
    // Field by field: Debian's emscripten 3.1.6 may drop a destructuring
    // declaration when it minifies the script.
    const status = run.status, text = run.text, files = run.files, name = run.name, bytes = run.bytes;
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
      const as = codepage ? `DOS code page ${codepage}` : 'Windows-1252';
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
      const n = number.format(Number(big[1].replaceAll(',', '')));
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

  // The exports offered beside the card files, as the converter lists them
  // once it has started: its --format, the end of the file's name, the file's
  // type, the save link's words and what it holds.
  const exports = [];
  started.then(() => {
    for (const line of UTF8ToString(_web_formats()).split('\n')) {
      if (!line) continue;
      const [format, suffix, type, label, holds] = line.split('\t');
      exports.push({ format, label, suffix, type, holds });
    }
  });

  // A link that saves `blob` as `name`, its text `text`, and `note` to go
  // after it; `format` (data-format) says which output it is.
  function saveLink(blob, name, text, note, format) {
    const url = URL.createObjectURL(blob);
    links.push(url);
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    a.textContent = text;
    if (format) a.dataset.format = format;
    return [a, note];
  }

  const group_size = 60;

  function drawCards(name, list, several) {
    const box = document.createElement('section');
    box.className = 'cardfile';
    box.setAttribute('aria-label', `Cards of ${name}`);
    if (several) {
      const h = document.createElement('h3');
      h.textContent = `${name}: ${plural(list.length, 'card', 'cards')}`;
      box.append(h);
    }
    // Cards go in groups that the browser lays out only when scrolled to, so a
    // directory of thousands of households shows at once.
    let group;
    for (let k = 0; k < list.length; k++) {
      const c = list[k];
      if (k % group_size === 0) {
        group = document.createElement('div');
        group.className = 'cards-group';
        box.append(group);
      }
      const card = document.createElement('article');
      card.className = 'card';
      const index = document.createElement('div');
      index.className = 'index';
      index.textContent = c.index;
      const body = document.createElement('pre');
      body.className = 'body';
      body.textContent = c.body;
      card.append(index, body);
      group.append(card);
    }
    cards.append(box);
  }

  // Counts the runs begun and the files chosen: a run whose file was replaced
  // while it read the file shows nothing.
  let turn = 0;

  async function convert() {
    const file = picker.files[0];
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
    const mine = ++turn;
    lettersUsed = true;
    performance.mark('pewrol-convert');
    button.disabled = true;
    form.setAttribute('aria-busy', 'true');
    clear();
    say(`Converting ${file.name}…`);
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      await started;
      if (mine !== turn) return;
      const cp = codepage.value;
      const options = [];
      if (cp) options.push('--codepage', cp);
      if (limit) options.push('--max-cards', limit);

      // Timings of the run, the exports and the preview, for the benchmark.
      performance.mark('pewrol-run');
      const at = _web_input(bytes.length);
      if (!at && bytes.length) throw new Error('no memory for the directory file');
      HEAPU8.set(bytes, at);
      const status = ccall('web_run', 'number', ['string', 'string', 'string'],
                           [file.name, cardName(file.name), options.join('\n')]);

      performance.measure('pewrol-run', 'pewrol-run');
      const made = [];
      for (let i = 0; i < _web_files(); i++) made.push({ i, name: UTF8ToString(_web_file_name(i)) });
      const order = new Intl.Collator('en', { numeric: true });
      made.sort((a, b) => order.compare(a.name, b.name));

      // The character set the converter read the directory's text in: its
      // quotes of the directory in the messages are in it.
      const read = UTF8ToString(_web_read_as());
      const text = consoleText(read, [file.name, cardName(file.name), ...made.map((f) => f.name)]);
      const cut = text.indexOf('\n');
      $('banner').textContent = cut < 0 ? text : text.slice(0, cut);
      const shown = cut < 0 ? '' : text.slice(cut + 1);
      const result = outcomeOf({ status, text: shown, files: made.length, names: made.map((f) => f.name), name: file.name,
                                 bytes, codepage: cp });
      const offered = result.keep ? made : [];

      // The same households for other programs, each from a run of its own
      // on the same printout and letters: only beside card files worth saving.
      performance.mark('pewrol-exports');
      const base = cardName(file.name).slice(0, -'.crd'.length);
      const exported = !offered.length ? [] : exports.map((x) => {
        const status = ccall('web_export', 'number', ['string'],
                             [[...(cp ? ['--codepage', cp] : []), '--format', x.format].join('\n')]);
        // Object.assign: Debian's emscripten 3.1.6 cannot minify an object spread.
        const out = Object.assign({ name: base + x.suffix, status }, x);
        // The blob takes its own copy of the export: the page keeps no other.
        const at = _web_output();
        if (status === 0) out.blob = new Blob([HEAPU8.subarray(at, at + _web_output_size())], { type: x.type });
        else out.why = consoleText(read, [file.name]).split('\n').slice(1).join(' ').trim();
        return out;
      });
      performance.measure('pewrol-exports', 'pewrol-exports');

      performance.mark('pewrol-show');
      messages.textContent = shown;
      for (const f of offered) {
        const at = _web_file_data(f.i);
        f.bytes = HEAPU8.slice(at, at + _web_file_size(f.i));
        f.cards = cardsOf(f.i);
        f.blob = new Blob([f.bytes], { type: 'application/octet-stream' });
        const li = document.createElement('li');
        li.append(...saveLink(f.blob, f.name, `Save ${f.name}`,
                              ` (${plural(f.cards.length, 'card', 'cards')}, ${plural(f.bytes.length, 'byte', 'bytes')})`,
                              'crd'));
        downloads.append(li);
        drawCards(f.name, f.cards, offered.length > 1);
      }
      for (const x of exported) {
        const li = document.createElement('li');
        if (x.blob) {
          li.append(...saveLink(x.blob, x.name, x.label, `: ${x.name}, ${x.holds} (${plural(x.blob.size, 'byte', 'bytes')})`,
                                x.format));
        } else {
          li.textContent = `${x.label}: ${x.name} could not be made${x.why ? `: ${x.why}` : '.'}`;
        }
        downloads.append(li);
      }
      const zip = offered.length > 1 ? zipArchive(offered, new Date()) : null;
      if (zip) {
        saveAll.append(...saveLink(zip, `${base}.zip`, 'Save all (ZIP)',
                                   ` (${offered.length} card files in one, ${plural(zip.size, 'byte', 'bytes')})`));
        saveAll.hidden = false;
      }
      const total = offered.reduce((n, f) => n + f.cards.length, 0);
      if (offered.length) cardCount.textContent = `(${plural(total, 'card', 'cards')})`;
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
  downloads.addEventListener('click', saveClick);
  saveAll.addEventListener('click', saveClick);
  maxCards.addEventListener('change', checkLimit);
  maxCards.addEventListener('input', () => { if (!limitError.hidden) checkLimit(); });

  // The letters choice is the file's: each new file starts at Windows-1252,
  // the printing program's own, unless the choice was made for it (after the
  // last conversion, and not yet used by one). So a file that "Convert again
  // as UTF-8" mended does not have the next one read as UTF-8 too.
  let lettersUsed = false;
  codepage.addEventListener('change', () => { lettersUsed = false; });

  // A new directory file: what the page showed was about the one before.
  function chosen() {
    if (!picker.files[0]) return;
    turn++;
    clear();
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
