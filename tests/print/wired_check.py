#!/usr/bin/python3
"""wired_check - holds the labels or the directory that a run of pewrol wrote against the CSV that the same run
(the same printout and options, --format csv) wrote of the same households, read back with Python's csv, and
against what the run said; the PDF file is read with qpdf and poppler's pdftotext, as print_check reads it.

Usage:  wired_check.py labels PDF CSV STDOUT SHEET SKIP
        wired_check.py directory PDF CSV STDOUT PAPER TITLE

Labels: one label a household with a postal line, in the CSV's order from place SKIP + 1 of the first sheet on,
every word inside its label's margins on the sheet's grid (the sheet's measures as its maker gives them, not as
pewrol has them), its lines the name line "Head & Spouse Surname" and the postal lines, whole unless the run said
it cut that label; no phone and no e-mail on any page; the households without a postal line named in the run's
one line about them.
Directory: the households in the CSV's order, each its block (surname and first names, postal lines, phones,
e-mails, children), the title first, every word inside the margins and a column.
The postal lines are the CSV's Address cell, the phones its Phone and Other phones, the e-mails its E-mail and
Other e-mails.
Exit status 0 when the file is right; 1, with what is wrong, when it is not.
"""
import csv
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import print_check  # noqa: E402

INCH, MM, POINT = 914400, 36000, 12700  # in the 1/914,400 inch print_check measures in

SHEETS = {
    "5160": dict(page_width=INCH * 17 // 2, page_height=INCH * 11, across=3, down=10, label_width=INCH * 21 // 8,
                 label_height=INCH, top=INCH // 2, left=INCH * 3 // 16, pitch_across=INCH * 11 // 4, pitch_down=INCH,
                 margin_across=9 * POINT),
    "L7160": dict(page_width=MM * 210, page_height=MM * 297, across=3, down=7, label_width=MM * 635 // 10,
                  label_height=MM * 381 // 10, top=MM * 1515 // 100, left=MM * 725 // 100,
                  pitch_across=MM * 6604 // 100, pitch_down=MM * 381 // 10, margin_across=9 * POINT),
}
PAPERS = {"letter": dict(width=INCH * 17 // 2, height=INCH * 11), "a4": dict(width=MM * 210, height=MM * 297)}

def households(path):
    """The CSV's households as the labels and the directory show them: its Address column (the postal lines), its
    Phone and Other phones, its E-mail and Other e-mails, its Children."""
    with open(path, newline="", encoding="utf-8-sig") as f:
        rows = list(csv.DictReader(f))
    cell_lines = lambda r, *columns: [x for c in columns for x in r[c].split("\n") if x]  # noqa: E731
    out = []
    for r in rows:
        names = r["Head"] + (" & " + r["Spouse"] if r["Spouse"] and r["Head"] else r["Spouse"])
        out.append({
            "surname": r["Surname"], "names": names,
            "postal_lines": cell_lines(r, "Address"),
            "phones": cell_lines(r, "Phone", "Other phones"), "emails": cell_lines(r, "E-mail", "Other e-mails"),
            "children": r["Children"].split("; ") if r["Children"] else [],
        })
    return out


def said(stdout):
    text = open(stdout, encoding="utf-8", errors="replace").read()
    unmapped = re.search(r"Warning: (\d+) characters? ha(?:s|ve) no Windows-1252 form", text)
    cut = re.findall(r"^The label of (.*) is cut: ", text, re.M)
    no_label = re.search(r"^No label for the households without a postal address: (.*)$", text, re.M)
    return (int(unmapped.group(1)) if unmapped else 0, cut, no_label.group(1).split(", ") if no_label else [])


def main():
    if len(sys.argv) != 7:
        print(__doc__)
        return 2
    kind, pdf, table, stdout, layout, extra = sys.argv[1:]
    hs = households(table)
    unmapped, cut, no_label = said(stdout)
    # The messages name a household as the printout prints it.
    cut = [c.upper() for c in cut]
    no_label = [n.upper() for n in no_label]
    print_check.qpdf_check(pdf)
    pages = print_check.pages_of(pdf)
    if kind == "labels":
        labelled = [h for h in hs if h["postal_lines"]]
        want_none = [h["surname"].upper() for h in hs if not h["postal_lines"]]
        if no_label != want_none:
            print_check.fail(f"the run names {no_label} as without a label, the CSV has {want_none}")
        labels = [{"household": h["surname"], "cut": h["surname"].upper() in cut,
                   "lines": [(h["names"] + " " + h["surname"]).strip()] + h["postal_lines"]} for h in labelled]
        item = {"sheet": SHEETS[layout], "skip": int(extra), "labels": labels, "unmapped": unmapped}
        print_check.check_labels(item, pages)
        for number, (_, _, words) in enumerate(pages):
            for line in print_check.lines_of(words):
                if any(line.endswith(p) for h in hs for p in h["phones"] + h["emails"]):
                    print_check.fail(f"page {number + 1}: a phone or an e-mail on a label: {line!r}")
    else:
        paper = dict(PAPERS[layout], margin=54 * POINT, gutter=18 * POINT)
        item = {"paper": paper, "pages": len(pages), "title": extra, "entries": hs, "split": [], "unmapped": unmapped}
        print_check.check_directory(item, pages)
    for f in print_check.failures:
        print(f"{pdf}: {f}")
    if not print_check.failures:
        print(f"{pdf}: {len(pages)} pages, {len(hs)} households, as they should be")
    return 1 if print_check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
