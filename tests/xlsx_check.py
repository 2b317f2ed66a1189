#!/usr/bin/python3
"""Checks a workbook pewrol wrote, with readers pewrol's code has no part in:
Python's zipfile for the archive, openpyxl (Debian's python3-openpyxl) for
the sheet.

Usage:  xlsx_check.py WORKBOOK.xlsx ROWS.json

ROWS.json holds {"sheet": NAME, "rows": [[cell, ...], ...]}: the header row
first, each cell as the writer was given it. The workbook must hold them
cell for cell, every one a text cell (no number, no formula), as a
spreadsheet reads them: openpyxl hands out the _xHHHH_ escapes as they are
written, and they are read here as Excel reads them; a cell of more than
32,767 characters (UTF-16 units) holds its first 32,767. The header row is
bold, the pane frozen below it (at A2), a cell of more than one line or
with a line wider than 58 columns wraps them, every cell is formatted as
text, each column is at least as wide as its widest line (up to 60) and no
wider than 60.

Exits 0 when the workbook passes, 1 with one line per fault when it does not.
"""

import json
import re
import sys
import unicodedata
import zipfile

import openpyxl
from openpyxl.utils import get_column_letter

MOST_CELL = 32767
WIDEST = 60
ESCAPE = re.compile("_x([0-9A-Fa-f]{4})_")


def as_excel_reads(text):
    """The text of a cell as a spreadsheet shows it: each _xHHHH_ the character HHHH."""
    return ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), text)


def shown_width(line):
    """How wide a line shows: East Asian wide characters two columns, combining marks none."""
    return sum(0 if unicodedata.combining(c) else 2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line)


def cut(text):
    """The text a cell can hold: at most MOST_CELL UTF-16 units, whole characters."""
    units = 0
    for i, c in enumerate(text):
        units += 2 if ord(c) > 0xFFFF else 1
        if units > MOST_CELL:
            return text[:i]
    return text


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2])
        return 2
    book_name, rows_name = sys.argv[1:]
    with open(rows_name, encoding="utf-8") as f:
        want = json.load(f)
    faults = []

    with zipfile.ZipFile(book_name) as z:
        bad = z.testzip()
        if bad is not None:
            faults.append(f"{bad}: its CRC-32 does not match its bytes")
        for info in z.infolist():
            if info.compress_type != zipfile.ZIP_STORED:
                faults.append(f"{info.filename}: compressed ({info.compress_type}), not stored")
            if info.date_time != (1980, 1, 1, 0, 0, 0):
                faults.append(f"{info.filename}: dated {info.date_time}, not 1980-01-01 00:00")
        if z.namelist()[0] != "[Content_Types].xml":
            faults.append(f"the first file is {z.namelist()[0]}, not [Content_Types].xml")

    book = openpyxl.load_workbook(book_name)
    if book.sheetnames != [want["sheet"]]:
        faults.append(f"sheets {book.sheetnames}, expected [{want['sheet']!r}]")
    sheet = book.worksheets[0]
    rows = want["rows"]
    columns = max(len(r) for r in rows)
    if sheet.max_row != len(rows) or sheet.max_column != columns:
        faults.append(f"{sheet.max_row} rows of {sheet.max_column} columns, expected {len(rows)} of {columns}")
    pane = sheet.sheet_view.pane
    if sheet.freeze_panes != "A2" or pane is None or pane.state != "frozen":
        faults.append(f"the pane is {pane.state if pane else 'not'} split at {sheet.freeze_panes}, not frozen at A2")

    widest = [0] * columns
    for r, row in enumerate(rows, start=1):
        for c in range(1, columns + 1):
            given = row[c - 1] if c <= len(row) else ""
            cell = sheet.cell(row=r, column=c)
            where = cell.coordinate
            if given == "":
                if cell.value is not None:
                    faults.append(f"{where}: {cell.value!r}, expected a blank cell")
                continue
            if cell.data_type != "s" or not isinstance(cell.value, str):
                faults.append(f"{where}: a cell of type {cell.data_type!r} ({cell.value!r}), not text")
                continue
            expected = cut(given)
            got = as_excel_reads(cell.value)
            if got != expected:
                at = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), min(len(got), len(expected)))
                faults.append(f"{where}: {got[max(0, at - 20):at + 20]!r} at character {at} ({len(got)} characters), "
                              f"expected {expected[max(0, at - 20):at + 20]!r} ({len(expected)} characters)")
            if cell.font.b != (r == 1):
                faults.append(f"{where}: bold is {cell.font.b}, expected {r == 1}")
            lines = expected.split("\n")
            wide = max(shown_width(line) for line in lines)
            if bool(cell.alignment.wrap_text) != (len(lines) > 1 or wide > WIDEST - 2):
                faults.append(f"{where}: wrap is {cell.alignment.wrap_text}, the cell has {len(lines)} lines, "
                              f"the widest of {wide} columns")
            if cell.number_format != "@":
                faults.append(f"{where}: formatted as {cell.number_format!r}, not as text (@)")
            widest[c - 1] = max(widest[c - 1], wide)

    for c in range(1, columns + 1):
        letter = get_column_letter(c)
        width = sheet.column_dimensions[letter].width
        least = min(widest[c - 1], WIDEST)
        if not least <= width <= WIDEST:
            faults.append(f"column {letter}: width {width}, expected from {least} to {WIDEST}")

    for fault in faults:
        print(f"{book_name}: {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
