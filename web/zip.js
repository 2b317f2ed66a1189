// zip.js - the page's Save all link: the card files of a run in one ZIP
// archive, each stored as it is (card files hardly shrink).
//
// zipArchive(parts, when) takes the files ({ name, bytes, blob }: the bytes
// for their CRC-32, the blob for the archive) and the time to give them, and
// returns the archive as a Blob: a local header before each file, then the
// central directory and its end record. Null when the archive would pass
// 4 GiB, which the converter's memory of at most 2 GiB hardly ever makes.
'use strict';

const zipArchive = (() => {
  // CRC-32 as the ZIP format has it (polynomial 0xEDB88320, bits reflected).
  const table = new Uint32Array(256).map((_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c;
  });
  function crc32(bytes) {
    let c = ~0;
    for (let i = 0; i < bytes.length; i++) c = table[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return ~c >>> 0;
  }

  // Little-endian fields, each [width in bytes (2, 4 or 8), value], then `tail`.
  function record(fields, tail = new Uint8Array(0)) {
    const out = new Uint8Array(fields.reduce((n, [w]) => n + w, 0) + tail.length);
    const view = new DataView(out.buffer);
    let at = 0;
    for (const [w, v] of fields) {
      if (w === 2) view.setUint16(at, v, true);
      else if (w === 4) view.setUint32(at, v, true);
      else view.setBigUint64(at, BigInt(v), true);
      at += w;
    }
    out.set(tail, at);
    return out;
  }

  return (parts, when) => {
    // The DOS form of the local time.
    const time = (when.getHours() << 11) | (when.getMinutes() << 5) | (when.getSeconds() >> 1);
    const date = (Math.max(0, when.getFullYear() - 1980) << 9) | ((when.getMonth() + 1) << 5) | when.getDate();
    const encoder = new TextEncoder();
    const files = [], central = [];
    let at = 0;  // offset of the next local header
    for (const p of parts) {
      const name = encoder.encode(p.name), size = p.bytes.length;
      const flags = name.some((b) => b >= 0x80) ? 0x0800 : 0;  // the name is UTF-8
      // version needed (1.0), flags, method (stored), time, date, CRC, both sizes, name length
      const fields = [[2, 10], [2, flags], [2, 0], [2, time], [2, date], [4, crc32(p.bytes)], [4, size], [4, size],
                      [2, name.length]];
      files.push(record([[4, 0x04034b50], ...fields, [2, 0]], name), p.blob);
      // made by version 2.0 on Unix, so that no unpacker takes the names for a
      // DOS code page; ...; no extra field, no comment, disk 0, no internal
      // attributes, a plain file of mode 644; where its local header is
      central.push(record([[4, 0x02014b50], [2, 0x0314], ...fields, [2, 0], [2, 0], [2, 0], [2, 0], [4, 0x81a40000],
                           [4, at]], name));
      at += 30 + name.length + size;
    }
    const size = central.reduce((n, c) => n + c.length, 0), count = parts.length;
    if (at + size > 0xffffffff) return null;
    const end = [];
    // Shared out, a run may make more than 65,535 card files: ZIP64's end
    // record counts them (its size past its first 12 bytes, made by and needed
    // 4.5, this disk and the central directory's, the files on it and in all,
    // the central directory's size and offset), and a locator says where it is.
    if (count > 0xffff) {
      end.push(record([[4, 0x06064b50], [8, 44], [2, 0x032d], [2, 45], [4, 0], [4, 0], [8, count], [8, count],
                       [8, size], [8, at]]),
               record([[4, 0x07064b50], [4, 0], [8, at + size], [4, 1]]));
    }
    // this disk and the central directory's (0), the files on it and in all
    // (0xFFFF: see ZIP64's), the central directory's size and offset, no comment
    const listed = Math.min(count, 0xffff);
    end.push(record([[4, 0x06054b50], [2, 0], [2, 0], [2, listed], [2, listed], [4, size], [4, at], [2, 0]]));
    return new Blob([...files, ...central, ...end], { type: 'application/zip' });
  };
})();
