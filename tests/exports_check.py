#!/usr/bin/python3
"""Checks a file pewrol exported, with readers pewrol's code has no part in:
Python's csv module for both CSV forms, python3-vobject (Debian's package)
for vCard, Python's json module for JSON.

Usage:  exports_check.py FORMAT FILE [--expect EXPECTED.json]

FORMAT is csv, people-csv, vcard or json for households, cards-csv,
cards-vcard or cards-json for the cards of a card file.

Every file is checked for its form: UTF-8; CSV with a byte-order mark, CR LF
after each row, the header row, no cell a spreadsheet would run as a formula
(a phone number excepted); vCard 3.0 lines of at most 75 octets ending in
CR LF, each card with VERSION, N and FN; JSON with exactly its keys and their
types. Each household's parts must come from its address lines: every street
line, the phone and the e-mail is one of them, and the city, region and postal
code stand in one.

EXPECTED.json holds what the file must say, in the form of pewrol's JSON:
{"households": [...], "diagnostics": [...]} or {"cards": [{"index_line": ...,
"lines": [...]}, ...]}. A household's keys left out of it are not compared;
the JSON of the same run, or one written by hand, both serve.

Exits 0 when the file passes, 1 with one line per fault when it does not,
2 when it cannot be read at all.
"""

import csv
import io
import json
import re
import sys

HOUSEHOLD_KEYS = ["surname", "head", "spouse", "children", "address_lines", "street", "city", "region",
                  "postal_code", "phone", "email"]
CSV_HEADER = ["Household", "Surname", "Head", "Spouse", "Children", "Street", "City", "Region", "Postal code",
              "Phone", "E-mail", "Address"]
PEOPLE_HEADER = ["Household", "Role", "First name", "Last name", "Street", "City", "Region", "Postal code", "Phone",
                 "E-mail"]
CARDS_HEADER = ["Card", "Index line", "Text"]
FORMULA_START = "=+-@\t\r"
PHONE = re.compile(r"[0-9 \t()\-.+/]*([xX]|[eE][xX][tT])?\.?[ \t]*[0-9]*")


class Faults:
    def __init__(self):
        self.lines = []

    def __call__(self, where, what):
        self.lines.append(f"{where}: {what}")

    def same(self, where, want, got):
        if want != got:
            self(where, f"expected {want!r}, found {got!r}")


def lstripped(line):
    """An address line as the parts are written: without the blanks before it."""
    return line.lstrip("".join(chr(c) for c in range(33)))


def street_lines(h):
    return [] if h.get("street") is None else h["street"].split("\n")


# --- the JSON form -----------------------------------------------------------

def no_duplicate_keys(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError(f"a key given twice among {keys}")
    return dict(pairs)


def check_household_parts(fault, where, h):
    """The parts of household h come from its address lines."""
    lines = [lstripped(a) for a in h["address_lines"]]
    rest = list(lines)
    for key in ("phone", "email"):
        if h[key] is not None:
            if h[key] in rest:
                rest.remove(h[key])
            else:
                fault(where, f"{key} {h[key]!r} is none of the address lines")
    city = [h[k] for k in ("city", "region", "postal_code")]
    if any(c is None for c in city) and any(c is not None for c in city):
        fault(where, f"city, region and postal code must be known together: {city}")
    elif city[0] is not None:
        pattern = re.compile(re.escape(city[0]) + r"[ \t]*,?[ \t]*" + re.escape(city[1]) + r"[ \t]+" +
                             re.escape(city[2]) + r"[ \t]*")
        found = [r for r in rest if pattern.fullmatch(r)]
        if found:
            rest.remove(found[-1])
        else:
            fault(where, f"no address line reads {city}")
    if street_lines(h) != rest:
        fault(where, f"the street {street_lines(h)!r} is not the other lines {rest!r}")


def check_json_form(fault, doc):
    if not isinstance(doc, dict) or sorted(doc) != ["diagnostics", "households"]:
        fault("document", "keys must be exactly households and diagnostics")
        return
    for i, h in enumerate(doc["households"], 1):
        where = f"household {i}"
        if not isinstance(h, dict) or list(h) != HOUSEHOLD_KEYS:
            fault(where, f"keys must be {HOUSEHOLD_KEYS} in that order, found {list(h) if isinstance(h, dict) else h}")
            continue
        for k in ("surname", "head", "spouse"):
            if not isinstance(h[k], str):
                fault(where, f"{k} must be a string")
        for k in ("children", "address_lines"):
            if not isinstance(h[k], list) or not all(isinstance(x, str) for x in h[k]):
                fault(where, f"{k} must be a list of strings")
        for k in HOUSEHOLD_KEYS[5:]:
            if h[k] is not None and not isinstance(h[k], str):
                fault(where, f"{k} must be a string or null")
        if isinstance(h["address_lines"], list) and all(isinstance(h[k], (str, type(None))) for k in HOUSEHOLD_KEYS[5:]):
            check_household_parts(fault, where, h)
    for i, d in enumerate(doc["diagnostics"], 1):
        where = f"diagnostic {i}"
        if not isinstance(d, dict) or list(d) != ["message", "line", "line_number"]:
            fault(where, "keys must be message, line and line_number")
        elif not (isinstance(d["message"], str) and isinstance(d["line"], str) and
                  isinstance(d["line_number"], int) and d["line_number"] >= 1):
            fault(where, "message and line must be strings, line_number a number from 1")


def check_json(fault, text, expect):
    doc = json.loads(text, object_pairs_hook=no_duplicate_keys)
    check_json_form(fault, doc)
    if expect is None or not isinstance(doc, dict):
        return
    compare_households(fault, expect["households"], doc.get("households", []),
                       lambda h, w: {k: h.get(k) for k in w})
    if "diagnostics" in expect:
        fault.same("diagnostics", expect["diagnostics"], doc.get("diagnostics"))


def paired(fault, want, got, what="households"):
    """The records expected beside those found, numbered from 1; a fault of
    the document when there are not as many of each."""
    if len(want) != len(got):
        fault("document", f"{len(want)} {what} expected, {len(got)} found")
    return enumerate(zip(want, got), 1)


def compare_households(fault, want, got, view):
    """Compares the households found (`got`, each made comparable by view(h,
    keys)) with those expected, on the keys each expected household gives."""
    for i, (w, g) in paired(fault, want, got):
        found = view(g, list(w))
        for k in w:
            if k in found:
                fault.same(f"household {i} {k}", w[k], found[k])


# --- the CSV forms -----------------------------------------------------------

def csv_rows(fault, text, header):
    """The rows after the header, each checked for its form."""
    if not text.startswith("\ufeff"):
        fault("file", "no byte-order mark")
    text = text.removeprefix("\ufeff")
    # Outside quotes a line break is CR LF and ends a row.
    quoted = False
    for i, c in enumerate(text):
        if c == '"':
            quoted = not quoted
        elif not quoted and c == "\n" and (i == 0 or text[i - 1] != "\r"):
            fault(f"offset {i}", "a row ends in LF without CR")
        elif not quoted and c == "\r" and text[i + 1:i + 2] != "\n":
            fault(f"offset {i}", "a CR outside quotes not before LF")
    if not text.endswith("\r\n"):
        fault("file", "the last row does not end in CR LF")
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    if not rows or rows[0] != header:
        fault("header", f"expected {header}, found {rows[0] if rows else None}")
        return []
    phone = header.index("Phone") if "Phone" in header else None
    for r, row in enumerate(rows[1:], 2):
        if len(row) != len(header):
            fault(f"row {r}", f"{len(row)} cells, not {len(header)}")
        for c, cell in enumerate(row):
            if c == phone:
                if not PHONE.fullmatch(cell):
                    fault(f"row {r} Phone", f"{cell!r} is no phone number")
            elif cell[:1] and cell[0] in FORMULA_START:
                fault(f"row {r} {header[c]}", f"{cell!r} would run as a formula")
    return [[as_text(cell) for cell in row] for row in rows[1:]]


def as_text(cell):
    """A cell's text, without the quote that keeps it from being a formula."""
    return cell[1:] if cell[:1] == "'" and cell[1:2] and cell[1] in FORMULA_START else cell


def address_cells(h):
    """The address cells of household h: Street, City, Region, Postal code, Phone, E-mail."""
    return ["\n".join(street_lines(h))] + [h[k] or "" for k in ("city", "region", "postal_code", "phone", "email")]


def check_csv(fault, text, expect):
    households = []
    for r, row in enumerate(csv_rows(fault, text, CSV_HEADER), 2):
        if len(row) != len(CSV_HEADER):
            continue
        fault.same(f"row {r} Household", str(r - 1), row[0])
        # The children stay one string: a child's name may hold "; " too.
        h = dict(surname=row[1], head=row[2], spouse=row[3], children=row[4],
                 address_lines=row[11].split("\n") if row[11] else [],
                 street=row[5] or None, city=row[6] or None, region=row[7] or None, postal_code=row[8] or None,
                 phone=row[9] or None, email=row[10] or None)
        check_household_parts(fault, f"row {r}", h)
        households.append(h)
    if expect is not None:
        # As the cells hold them: "" where JSON has null, the children joined.
        def cells(h):
            return {k: "; ".join(v) if k == "children" else "" if v is None else v for k, v in h.items()}
        compare_households(fault, [cells(h) for h in expect["households"]], households,
                           lambda h, keys: {k: "" if h[k] is None else h[k] for k in keys})


def check_people_csv(fault, text, expect):
    households = []  # per household: its rows
    for r, row in enumerate(csv_rows(fault, text, PEOPLE_HEADER), 2):
        if len(row) != len(PEOPLE_HEADER):
            continue
        if not households or row[0] != households[-1][0][0]:
            fault.same(f"row {r} Household", str(len(households) + 1), row[0])
            households.append([])
        households[-1].append(row)
    for n, rows in enumerate(households, 1):
        where = f"household {n}"
        roles = [row[1] for row in rows]
        if not re.fullmatch(r"Head,(Spouse,)?(Child,)*", "".join(role + "," for role in roles)):
            fault(where, f"roles {roles}: the head first, then the spouse if any, then the children")
        for row in rows:
            fault.same(f"{where} last name", rows[0][3], row[3])
            fault.same(f"{where} address", rows[0][4:], row[4:])
    if expect is None:
        return
    for n, (h, rows) in paired(fault, expect["households"], households):
        people = [["Head", h["head"]]] + ([["Spouse", h["spouse"]]] if h["spouse"] else []) + \
                 [["Child", c] for c in h["children"]]
        fault.same(f"household {n} people", people, [row[1:3] for row in rows])
        for row in rows:
            fault.same(f"household {n} last name", h["surname"], row[3])
            if "street" in h:
                fault.same(f"household {n} address", address_cells(h), row[4:])


def check_cards_csv(fault, text, expect):
    rows = csv_rows(fault, text, CARDS_HEADER)
    for r, row in enumerate(rows, 2):
        fault.same(f"row {r} Card", str(r - 1), row[0])
    if expect is not None:
        want = [[c["index_line"], "\n".join(c["lines"])] for c in expect["cards"]]
        fault.same("cards", want, [row[1:] for row in rows])


# --- vCard -------------------------------------------------------------------

def vcard_lines(fault, raw):
    """Checks the physical lines of a vCard file."""
    if not raw.endswith(b"\r\n"):
        fault("file", "does not end in CR LF")
    for n, line in enumerate(raw.split(b"\r\n")[:-1], 1):
        if len(line) > 75:
            fault(f"line {n}", f"{len(line)} octets, more than 75")
        if b"\r" in line or b"\n" in line:
            fault(f"line {n}", "a lone CR or LF")
        try:
            line.decode("utf-8")
        except UnicodeDecodeError:
            fault(f"line {n}", "a UTF-8 character split by a fold")


def vcards(fault, raw):
    import vobject  # Debian's python3-vobject
    vcard_lines(fault, raw)
    cards = list(vobject.readComponents(raw.decode("utf-8"), validate=True))
    for i, card in enumerate(cards, 1):
        if card.name != "VCARD" or card.version.value != "3.0":
            fault(f"card {i}", "not a vCard 3.0")
        for prop in ("n", "fn"):
            if prop not in card.contents:
                fault(f"card {i}", f"no {prop.upper()}")
    return cards


def values(card, prop):
    return [p.value for p in card.contents.get(prop, [])]


def shown(text):
    """Text as a vCard holds it: control characters but the tab as U+FFFD (a
    line feed parts lines: no field holds one)."""
    return "".join("\ufffd" if (ord(c) < 32 and c not in "\t\n") or c == "\x7f" else c for c in text)


def check_vcard(fault, raw, expect):
    cards = vcards(fault, raw)
    if expect is None:
        return
    for i, (h, card) in paired(fault, expect["households"], cards):
        where = f"card {i}"
        h = {k: (shown(v) if isinstance(v, str) else [shown(x) for x in v] if isinstance(v, list) else v)
             for k, v in h.items()}
        given = " & ".join(x for x in (h["head"], h["spouse"]) if x)
        n = card.n.value
        fault.same(f"{where} N", [h["surname"], given], [n.family, n.given])
        fault.same(f"{where} FN", " ".join(x for x in (given, h["surname"]) if x) or f"Household {i}", card.fn.value)
        if "street" not in h:
            continue
        streets = street_lines(h)
        adr = values(card, "adr")
        if streets or h["city"] is not None:
            if len(adr) != 1:
                fault(where, f"one ADR expected, {len(adr)} found")
                continue
            a = adr[0]
            in_adr = a.street.split("\n") if a.street else []
            fault.same(f"{where} ADR", [h["city"] or "", h["region"] or "", h["postal_code"] or ""],
                       [a.city, a.region, a.code])
            # A street line the card has no place for (a further phone or
            # e-mail) is in the note instead.
            others = list(streets)
            for s in in_adr:
                if s in others:
                    others.remove(s)
                else:
                    fault(f"{where} ADR", f"street {s!r} is not one of the household's")
            label = values(card, "label")
            lines = [lstripped(a) for a in h["address_lines"]]
            if len(label) != 1 or any(line not in lines for line in label[0].split("\n")):
                fault(f"{where} LABEL", f"{label} is not the address lines")
            elif not all(s in label[0].split("\n") for s in in_adr):
                fault(f"{where} LABEL", f"{label} leaves out a street line")
        else:
            others = []
            if adr:
                fault(where, "an ADR without an address")
        fault.same(f"{where} TEL", [h["phone"]] if h["phone"] else [], values(card, "tel"))
        fault.same(f"{where} EMAIL", [h["email"]] if h["email"] else [], values(card, "email"))
        note = ([f"Children: {', '.join(h['children'])}"] if h["children"] else []) + others
        fault.same(f"{where} NOTE", ["\n".join(note)] if note else [], values(card, "note"))


def check_cards_vcard(fault, raw, expect):
    cards = vcards(fault, raw)
    if expect is None:
        return
    for i, (c, card) in paired(fault, expect["cards"], cards, "cards"):
        index = shown(c["index_line"]).strip(" ")
        fault.same(f"card {i} FN", index or f"Card {i}", card.fn.value)
        family, _, given = index.partition(",")
        fault.same(f"card {i} N", [family.strip(" "), given.strip(" ")], [card.n.value.family, card.n.value.given])
        fault.same(f"card {i} NOTE", ["\n".join(shown(x) for x in c["lines"])] if c["lines"] else [],
                   values(card, "note"))


def check_cards_json(fault, text, expect):
    doc = json.loads(text, object_pairs_hook=no_duplicate_keys)
    if not isinstance(doc, dict) or list(doc) != ["cards"]:
        fault("document", "keys must be exactly cards")
        return
    for i, c in enumerate(doc["cards"], 1):
        if not isinstance(c, dict) or list(c) != ["card", "index_line", "lines"]:
            fault(f"card {i}", "keys must be card, index_line and lines")
        elif c["card"] != i or not isinstance(c["index_line"], str) or \
                not (isinstance(c["lines"], list) and all(isinstance(x, str) for x in c["lines"])):
            fault(f"card {i}", f"card must be {i}, index_line a string, lines a list of strings")
    if expect is not None:
        fault.same("cards", [[c["index_line"], c["lines"]] for c in expect["cards"]],
                   [[c.get("index_line"), c.get("lines")] for c in doc["cards"] if isinstance(c, dict)])


CHECKS = {
    "csv": (check_csv, True), "people-csv": (check_people_csv, True), "vcard": (check_vcard, False),
    "json": (check_json, True), "cards-csv": (check_cards_csv, True), "cards-vcard": (check_cards_vcard, False),
    "cards-json": (check_cards_json, True),
}


def check(form, raw, expect=None):
    """The faults of the export `raw` (bytes) in the format `form`."""
    fault = Faults()
    run, text = CHECKS[form]
    try:
        run(fault, raw.decode("utf-8") if text else raw, expect)
    except UnicodeDecodeError as e:
        fault("file", f"not UTF-8: {e}")
    except (ValueError, csv.Error) as e:  # json, csv and vobject refusing the file
        fault("file", f"{type(e).__name__}: {e}")
    except Exception as e:  # vobject's own errors
        if type(e).__module__.startswith("vobject"):
            fault("file", f"{type(e).__name__}: {e}")
        else:
            raise
    return fault.lines


def main(argv):
    args = argv[1:]
    expect_file = None
    if "--expect" in args:
        at = args.index("--expect")
        if at + 1 >= len(args):
            print(__doc__.split("\n\n")[1], file=sys.stderr)
            return 2
        expect_file = args[at + 1]
        del args[at:at + 2]
    if len(args) != 2 or args[0] not in CHECKS:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    try:
        with open(args[1], "rb") as f:
            raw = f.read()
        expect = None
        if expect_file:
            with open(expect_file, encoding="utf-8") as f:
                expect = json.load(f)
    except OSError as e:
        print(f"exports_check: {e}", file=sys.stderr)
        return 2
    faults = check(args[0], raw, expect)
    for line in faults:
        print(f"{args[1]}: {line}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
