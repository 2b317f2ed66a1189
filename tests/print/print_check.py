#!/usr/bin/python3
"""print_check - holds a PDF file that print_samples wrote against what its samples.json says it must show, read
with programs of other hands: qpdf checks the file's structure, poppler's pdftotext reads its words and where
they stand.

Usage:  print_check.py FOLDER FILE     (FILE one of the files samples.json lists)

Labels: every word inside its label's rectangle, left and right margins kept; each label's lines in order at its
place on the sheet (the labels skipped and those after the last empty), whole unless the file says it cut the
label, and then cut only at its ends; the count of characters printed as '?'.
Directory: every word inside the margins and one of the two columns; the words of the entries, read down each
column, then across, page after page, exactly the entries' text in their order; an entry in one column unless
the file says it split it; the title first; "Page N" at the foot of every page.
Exit status 0 when the file is right; 1, with what is wrong, when it is not.
"""
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

EMU_PER_POINT = 12700  # the samples' lengths are in 1/12,700 point
TOLERANCE = 0.01       # points: pdftotext rounds its coordinates

failures = []


def fail(message):
    failures.append(message)


def winansi(text):
    """The text as the fonts' encoding can show it: '?' for a character with no form, a blank for a tab or a line
    end (what the writer is to print); and how many characters were '?'."""
    out, unmapped = [], 0
    for ch in text:
        if ch in "\t\r\n":
            out.append(" ")
            continue
        code = ord(ch)
        ok = 0x20 <= code < 0x7F or 0xA0 <= code <= 0xFF
        if not ok and code > 0xFF:
            try:
                ok = 0x80 <= ch.encode("cp1252")[0] <= 0x9F
            except UnicodeEncodeError:
                ok = False
        out.append(ch if ok else "?")
        unmapped += not ok
    return "".join(out), unmapped


def qpdf_check(path):
    r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    report = r.stdout + r.stderr
    if r.returncode != 0 or "WARNING" in report or "No syntax or stream encoding errors" not in report:
        fail(f"qpdf --check (status {r.returncode}):\n{report}")


def pages_of(path):
    """Each page's size and its words (text, xMin, yMin, xMax, yMax; y downwards from the top), as pdftotext
    reads them."""
    r = subprocess.run(["pdftotext", "-bbox", path, "-"], capture_output=True, check=True)
    root = ET.fromstring(r.stdout)
    ns = {"x": "http://www.w3.org/1999/xhtml"}
    pages = []
    for page in root.iter("{http://www.w3.org/1999/xhtml}page"):
        words = [(w.text or "", float(w.get("xMin")), float(w.get("yMin")), float(w.get("xMax")), float(w.get("yMax")))
                 for w in page.findall("x:word", ns)]
        pages.append((float(page.get("width")), float(page.get("height")), words))
    return pages


def points(emu):
    return emu / EMU_PER_POINT


def lines_of(words):
    """Words grouped into lines (a line: the same top), top to bottom, each left to right."""
    rows = {}
    for w in words:
        rows.setdefault(round(w[4], 2), []).append(w)
    return [" ".join(w[0] for w in sorted(row, key=lambda w: w[1])) for _, row in sorted(rows.items())]


def check_labels(item, pages):
    s = item["sheet"]
    per_sheet = s["across"] * s["down"]
    labels = item["labels"]
    want_pages = max(1, -(-(item["skip"] + len(labels)) // per_sheet))
    if len(pages) != want_pages:
        fail(f"{len(pages)} pages, not {want_pages}")
    width, height = points(s["page_width"]), points(s["page_height"])
    placed = {}  # (page, position on the sheet) -> the words there
    for number, (pw, ph, words) in enumerate(pages):
        if abs(pw - width) > TOLERANCE or abs(ph - height) > TOLERANCE:
            fail(f"page {number + 1} is {pw} x {ph}, not {width} x {height}")
        for w in words:
            found = None
            for pos in range(per_sheet):
                left = points(s["left"] + pos % s["across"] * s["pitch_across"])
                top = points(s["top"] + pos // s["across"] * s["pitch_down"])
                margin = points(s["margin_across"])
                if (left + margin - TOLERANCE <= w[1] and w[3] <= left + points(s["label_width"]) - margin + TOLERANCE
                        and top - TOLERANCE <= w[2] and w[4] <= top + points(s["label_height"]) + TOLERANCE):
                    found = pos
            if found is None:
                fail(f"page {number + 1}: {w[0]!r} at ({w[1]}, {w[2]})-({w[3]}, {w[4]}) lies inside no label's margins")
            else:
                placed.setdefault((number, found), []).append(w)
    total_unmapped = 0
    for i, lab in enumerate(labels):
        at = item["skip"] + i
        where = (at // per_sheet, at % per_sheet)
        expected = []
        for line in lab["lines"]:
            text, unmapped = winansi(line)
            total_unmapped += unmapped
            text = " ".join(text.split())
            if text:
                expected.append(text)
        got = lines_of(placed.pop(where, []))
        name = f"label {i + 1} ({lab['household']}, sheet {where[0] + 1} place {where[1] + 1})"
        if not lab["cut"]:
            if got != expected:
                fail(f"{name}: {got} where {expected} was to be")
            continue
        # A cut label: some lines cut at their end, or the lines before the last left off; never all whole.
        if got == expected:
            fail(f"{name}: said to be cut, but whole")
        if not got or len(got) > len(expected) or not expected[-1].startswith(got[-1]):
            fail(f"{name}: {got} is no cut form of {expected} (its last line kept)")
            continue
        k = 0
        for line in got[:-1]:
            while k < len(expected) - 1 and not expected[k].startswith(line):
                k += 1
            if k == len(expected) - 1:
                fail(f"{name}: {line!r} is none of the lines {expected}, in order")
            k += 1
    for (page, pos), words in sorted(placed.items()):
        fail(f"sheet {page + 1} place {pos + 1} should be empty: {lines_of(words)}")
    if total_unmapped != item["unmapped"]:
        fail(f"the file says {item['unmapped']} characters were printed as '?', the labels have {total_unmapped}")


def squeeze(text):
    return re.sub(r"\s+", "", text)


def check_directory(item, pages):
    p = item["paper"]
    width, height = points(p["width"]), points(p["height"])
    margin, gutter = points(p["margin"]), points(p["gutter"])
    column = (width - 2 * margin - gutter) / 2
    columns = [(margin, margin + column), (margin + column + gutter, width - margin)]
    if len(pages) != item["pages"]:
        fail(f"{len(pages)} pages, the writer says {item['pages']}")

    # The text of the columns, read as a person reads them: a character at a time with where it stands.
    stream = []  # (character, page, column)
    title_words = []
    for number, (pw, ph, words) in enumerate(pages):
        if abs(pw - width) > TOLERANCE or abs(ph - height) > TOLERANCE:
            fail(f"page {number + 1} is {pw} x {ph}, not {width} x {height}")
        foot = [w for w in words if w[2] >= height - margin]
        want = f"Page {number + 1}"
        if lines_of(foot) != [want]:
            fail(f"page {number + 1}: at its foot {lines_of(foot)}, not {want!r}")
        by_column = [[], []]
        for w in words:
            if w[2] >= height - margin:
                continue
            if w[1] < margin - TOLERANCE or w[3] > width - margin + TOLERANCE or w[2] < margin - TOLERANCE:
                fail(f"page {number + 1}: {w[0]!r} at ({w[1]}, {w[2]}) lies outside the margins")
            if w[4] - w[2] > 12:  # larger than any entry's text: the title
                if number > 0:
                    fail(f"page {number + 1}: {w[0]!r} is set as large as the title")
                title_words.append(w)
                continue
            inside = [c for c, (a, b) in enumerate(columns) if a - TOLERANCE <= w[1] and w[3] <= b + TOLERANCE]
            if inside:
                by_column[inside[0]].append(w)
            else:
                fail(f"page {number + 1}: {w[0]!r} at ({w[1]}, {w[2]}) lies in neither column")
        for c in (0, 1):
            for w in sorted(by_column[c], key=lambda w: (round(w[4], 2), w[1])):
                stream.extend((ch, number, c) for ch in w[0])
    title, _ = winansi(item["title"])
    if lines_of(title_words) != [" ".join(title.split())]:
        fail(f"the first page is headed {lines_of(title_words)}, not {title!r}")
    if title_words and stream and max(w[4] for w in title_words) > min(
            w[2] for w in pages[0][2] if w not in title_words):
        fail("the title is not above the columns")
    text = "".join(ch for ch, _, _ in stream)

    # The entries' text in order; a split entry's heading may come again, "(continued)", in the columns after.
    unmapped_total = 0
    at = 0
    for i, e in enumerate(item["entries"]):
        heading = e["surname"] + (", " if e["surname"] and e["names"] else "") + e["names"]
        parts = [heading] + e["postal_lines"] + e["phones"] + e["emails"]
        if e["children"]:
            parts.append("Children: " + ", ".join(e["children"]))
        expected = ""
        for part in parts:
            shown, unmapped = winansi(part)
            unmapped_total += unmapped
            expected += squeeze(shown)
        again = squeeze(winansi(heading)[0]) + "(continued)"
        start, k = at, 0
        while k < len(expected):
            if text.startswith(again, at) and i in item["split"] and k > 0:
                at += len(again)
                continue
            if at >= len(text) or text[at] != expected[k]:
                fail(f"entry {i + 1} ({heading}): the pages read {text[start:at + 40]!r}, where "
                     f"{expected[:k + 40]!r} was to be")
                return
            at += 1
            k += 1
        places = {(page, col) for _, page, col in stream[start:at]}
        if i in item["split"] and len(places) < 2:
            fail(f"entry {i + 1} ({heading}) is said to be split, but stands in one column")
        if i not in item["split"] and len(places) > 1:
            fail(f"entry {i + 1} ({heading}) is split across {sorted(places)}")
    if at != len(text):
        fail(f"the pages hold more than the entries: {text[at:at + 80]!r}")
    if unmapped_total + winansi(item["title"])[1] != item["unmapped"]:
        fail(f"the file says {item['unmapped']} characters were printed as '?', the entries have {unmapped_total}")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    folder, name = sys.argv[1:]
    items = [x for x in json.load(open(os.path.join(folder, "samples.json"), encoding="utf-8")) if x["file"] == name]
    if len(items) != 1:
        print(f"print_check: samples.json has no file {name}")
        return 2
    item = items[0]
    path = os.path.join(folder, name)
    qpdf_check(path)
    pages = pages_of(path)
    (check_labels if item["kind"] == "labels" else check_directory)(item, pages)
    for f in failures:
        print(f"{name}: {f}")
    if not failures:
        print(f"{name}: {len(pages)} pages, as they should be")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
