// page.js - the page's controls around the compiled converter.
//
// Runs before the converter's own start-up code, in the same scope: it hands
// the directory file's bytes and the chosen options to web_run(), then shows
// the messages, offers each card file made for saving and draws its cards.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const form = $('form'), picker = $('directory'), codepage = $('codepage'), maxCards = $('max-cards');
  const button = $('convert'), outcome = $('outcome'), messages = $('messages');
  const downloads = $('downloads'), cards = $('cards'), cardCount = $('card-count'), drop = $('drop');

  let ready;
  const started = new Promise((resolve) => { ready = resolve; });
  Module.onRuntimeInitialized = () => ready();
  Module.print = () => {};
  Module.printErr = (text) => console.error(text);
  let stopped = false;  // the converter aborted: it cannot run again until the page is reloaded
  Module.onAbort = () => { stopped = true; };

  // Bytes 0x80-0xFF of the DOS code pages; below 0x80 they are ASCII.
  const dos = {
  '437': 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0',
  '850': 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜø£Ø×ƒáíóúñÑªº¿®¬½¼¡«»░▒▓│┤ÁÂÀ©╣║╗╝¢¥┐└┴┬├─┼ãÃ╚╔╩╦╠═╬¤ðÐÊËÈıÍÎÏ┘┌█▄¦Ì▀ÓßÔÒõÕµþÞÚÛÙýÝ¯´\u00ad±‗¾¶§÷¸°¨·¹³²■\u00a0',
  };
  const cp1252 = new TextDecoder('windows-1252');
  const utf8 = new TextDecoder('utf-8');
  // The text of the directory's bytes as the chosen DOS code page reads them.
  function decoder(cp) {
    if (!dos[cp]) return cp1252;
    const high = dos[cp];
    return { decode: (bytes) => {
      let s = '';
      for (let i = 0; i < bytes.length; i += 8192) {
        const part = bytes.subarray(i, i + 8192);
        s += Array.from(part, (b) => (b < 0x80 ? String.fromCharCode(b) : high[b - 0x80])).join('');
      }
      return s;
    } };
  }

  // The cards of a card file: index line and body text, as the card program
  // reads them (Windows-1252). Stops at the first card that does not fit.
  function readCards(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const list = [];
    if (bytes.length < 5) return list;
    const n = view.getUint16(3, true);
    for (let k = 0; k < n; k++) {
      const entry = 5 + 52 * k;
      if (entry + 52 > bytes.length) break;
      let end = entry + 11;
      while (end < entry + 52 && bytes[end] !== 0) end++;
      let at = view.getUint32(entry + 6, true);
      if (at + 4 > bytes.length) break;
      const picture = view.getUint16(at, true);
      at += picture ? 10 + picture : 2;  // a picture: four words and its bits
      if (at + 2 > bytes.length) break;
      const len = view.getUint16(at, true);
      const text = bytes.subarray(at + 2, Math.min(at + 2 + len, bytes.length));
      list.push({
        index: cp1252.decode(bytes.subarray(entry + 11, end)),
        body: cp1252.decode(text).replace(/\r\n/g, '\n'),
      });
    }
    return list;
  }

  const plural = (n, one, many) => `${n.toLocaleString('en')} ${n === 1 ? one : many}`;

  function say(text, kind) {
    outcome.textContent = text;
    outcome.className = kind || '';
  }

  function outcomeText(status, files, remarks) {
    switch (status) {
      case 0:
        return (files > 1 ? `Done: ${files} card files are ready to save.` : 'Done: the card file is ready to save.')
          + (remarks ? ' Read the messages: some cards may need a look.' : '');
      case 1: return 'The converter refused the settings: nothing was converted. See the messages.';
      case 2:
        return 'The printout is damaged: the conversion stopped and no card file was made. The messages say where.';
      case 3:
        return 'The conversion failed (the file could not be read, or the browser ran out of memory).'
          + ' No card file was made.';
      default: return `The conversion ended with status ${status}. No card file was made.`;
    }
  }

  let links = [];  // object URLs of the last run's card files

  function clear() {
    for (const url of links) URL.revokeObjectURL(url);
    links = [];
    delete messages.dataset.status;
    messages.textContent = '';
    downloads.replaceChildren();
    cards.replaceChildren();
    cardCount.textContent = '';
  }

  // A file that begins with a byte-order mark is read as UTF-8 or UTF-16.
  const marked = (b) => (b[0] === 0xff && b[1] === 0xfe) || (b[0] === 0xfe && b[1] === 0xff)
    || (b[0] === 0xef && b[1] === 0xbb && b[2] === 0xbf);

  // The console's bytes as text. A directory line a message quotes is in the
  // directory's DOS code page as it stands (`dec`), or already Windows-1252
  // when the converter decoded a UTF-8 or UTF-16 file; the file names it
  // prints are UTF-8, as the page gave them.
  function consoleText(bytes, dec, names) {
    const encoder = new TextEncoder();
    const wide = [...new Set(names)].map((n) => encoder.encode(n)).filter((b) => b.some((x) => x >= 0x80));
    if (!wide.length) return dec.decode(bytes);
    let text = '', from = 0;
    for (let i = 0; i < bytes.length;) {
      const name = wide.find((w) => w.every((x, k) => bytes[i + k] === x));
      if (!name) { i++; continue; }
      text += dec.decode(bytes.subarray(from, i)) + utf8.decode(name);
      from = i += name.length;
    }
    return text + dec.decode(bytes.subarray(from));
  }

  function cardName(name) {
    const dot = name.lastIndexOf('.');
    return (dot > 0 ? name.slice(0, dot) : name) + '.crd';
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

  async function convert() {
    const file = picker.files[0];
    if (!file) {
      say('Choose a directory printout first.', 'bad');
      picker.focus();
      return;
    }
    performance.mark('pewrol-convert');
    button.disabled = true;
    form.setAttribute('aria-busy', 'true');
    clear();
    say(`Converting ${file.name}…`);
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      await started;
      const cp = codepage.value;
      const limit = maxCards.value.trim();
      const options = [];
      if (cp) options.push('--codepage', cp);
      if (limit) options.push('--max-cards', limit);

      // Timings of the run and of the preview, for the benchmark.
      performance.mark('pewrol-run');
      const at = _web_input(bytes.length);
      if (!at && bytes.length) throw new Error('no memory for the directory file');
      HEAPU8.set(bytes, at);
      const status = ccall('web_run', 'number', ['string', 'string', 'string'],
                           [file.name, cardName(file.name), options.join('\n')]);

      performance.measure('pewrol-run', 'pewrol-run');
      performance.mark('pewrol-show');
      const made = [];
      for (let i = 0; i < _web_files(); i++) {
        const at = _web_file_data(i);
        made.push({ name: UTF8ToString(_web_file_name(i)), bytes: HEAPU8.slice(at, at + _web_file_size(i)) });
      }
      made.sort((a, b) => a.name.localeCompare(b.name, 'en', { numeric: true }));

      const text = consoleText(HEAPU8.subarray(_web_console(), _web_console() + _web_console_size()),
                               marked(bytes) || cp === 'utf-8' ? cp1252 : decoder(cp),
                               [file.name, cardName(file.name), ...made.map((f) => f.name)]);
      const cut = text.indexOf('\n');
      $('banner').textContent = cut < 0 ? text : text.slice(0, cut);
      const shown = cut < 0 ? '' : text.slice(cut + 1);
      messages.textContent = shown;
      let total = 0;
      for (const f of made) {
        const url = URL.createObjectURL(new Blob([f.bytes], { type: 'application/octet-stream' }));
        links.push(url);
        const a = document.createElement('a');
        a.href = url;
        a.download = f.name;
        a.textContent = `Save ${f.name}`;
        const list = readCards(f.bytes);
        total += list.length;
        const li = document.createElement('li');
        li.append(a, ` (${plural(list.length, 'card', 'cards')}, ${plural(f.bytes.length, 'byte', 'bytes')})`);
        downloads.append(li);
        drawCards(f.name, list, made.length > 1);
      }
      if (made.length) cardCount.textContent = `(${plural(total, 'card', 'cards')})`;
      // Anything said beyond "Done!" and the list of split card files is worth reading.
      const listed = (line) => made.some((f) => line.startsWith(`${f.name}: `));
      const remarks = shown.split('\n').some((line) => line && line !== 'Done!' && !listed(line));
      say(outcomeText(status, made.length, remarks), status === 0 ? 'good' : 'bad');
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
    }
  }

  form.addEventListener('submit', (e) => {
    e.preventDefault();
    convert();
  });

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
      say(`${picker.files[0].name} is ready: Convert when the settings are right.`);
      button.focus();
    }
  });
  picker.addEventListener('change', () => {
    if (picker.files[0]) say(`${picker.files[0].name} is ready: Convert when the settings are right.`);
  });
})();
