#!/usr/bin/python3
"""Holds a workbook that a run of pewrol wrote (--format xlsx) against the CSV that the same run wrote
(--format csv), each read by a reader of other hands: openpyxl (Debian's python3-openpyxl) for the workbook,
Python's csv for the CSV.

Usage:  xlsx_csv_check.py WORKBOOK.xlsx TABLE.csv

The sheet holds the CSV's rows cell for cell, header included, each a text cell (never a number, never a
formula); the CSV's mark before a cell a spreadsheet would run as a formula (a ' after the quote) is the CSV's
alone. An empty CSV cell is an empty cell.
Exits 0 when they agree, 1 with one line per difference when they do not.
"""
import csv
import sys

import openpyxl

FORMULA_START = "=+-@\t\r"


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    book, table = sys.argv[1:]
    with open(table, newline="", encoding="utf-8-sig") as f:
        rows = list(csv.reader(f))
    sheet = openpyxl.load_workbook(book).worksheets[0]
    faults = []
    got = list(sheet.iter_rows())
    if len(got) != len(rows):
        faults.append(f"{len(got)} rows in the sheet, {len(rows)} in the CSV")
    for r, (cells, want) in enumerate(zip(got, rows), start=1):
        values = [c.value for c in cells]
        while values and values[-1] is None:
            values.pop()
        want = [w[1:] if w.startswith("'") and w[1:2] and w[1] in FORMULA_START else w for w in want]
        while want and want[-1] == "":
            want.pop()
        shown = ["" if v is None else v for v in values]
        if shown != want:
            faults.append(f"row {r}: {shown} where the CSV has {want}")
        for c in cells:
            if c.value is not None and (c.data_type != "s" or not isinstance(c.value, str)):
                faults.append(f"{c.coordinate}: {c.value!r} is a {c.data_type} cell, not text")
    for f in faults:
        print(f"{book}: {f}")
    if not faults:
        print(f"{book}: {len(rows)} rows, the CSV's cell for cell")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
