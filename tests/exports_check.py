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
import uuid

HOUSEHOLD_KEYS = ["surname", "head", "spouse", "children", "address_lines", "street", "city", "region",
                  "postal_code", "phone", "email", "uid", "postal_lines", "phones", "emails", "notes"]
CONTACT_COLUMNS = ["Street", "City", "Region", "Postal code", "Phone", "Other phones", "E-mail", "Other e-mails",
                   "Notes", "Address"]
CSV_HEADER = ["Household", "Surname", "Head", "Spouse", "Children"] + CONTACT_COLUMNS
PEOPLE_HEADER = ["Household", "Role", "First name", "Last name"] + CONTACT_COLUMNS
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


# The namespace of pewrol's household UIDs (RFC 4122 version 5 names).
UID_SPACE = uuid.UUID("9c3cc266-7f9e-46d1-b94d-0c60d3e39e69")


def household_uid(h):
    """The UID a household must have: of its surname, head and first postal line."""
    first = h["postal_lines"][0] if h["postal_lines"] else ""
    return "urn:uuid:" + str(uuid.uuid5(UID_SPACE, f"{h['surname']}\n{h['head']}\n{first}"))


PHONE_LABEL = re.compile(r"(?i)(home|cell|mobile|work|fax|office|business|pager|phone|tel)[ \t]*:?[ \t]*")
EMAIL_LABEL = re.compile(r"(?i)(e-mail|email)[ \t]*:[ \t]*")


def is_phone_line(line, p):
    """line prints the phone p: {"number", "kind"}, its label before it when it has a kind."""
    if p["kind"] is None:
        return line == p["number"]
    m = PHONE_LABEL.match(line)
    return m is not None and m.group(1) == p["kind"] and line[m.end():] == p["number"]


def is_email_line(line, e):
    m = EMAIL_LABEL.match(line)
    return line == e or (m is not None and line[m.end():] == e)


# --- the JSON form -----------------------------------------------------------

def no_duplicate_keys(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError(f"a key given twice among {keys}")
    return dict(pairs)


def check_household_parts(fault, where, h):
    """The parts of household h come from its address lines: each line is
    one postal line, phone, e-mail or note, in the order printed."""
    lines = [a.strip(" \t") for a in h["address_lines"]]
    rest = list(lines)
    def take(what, found):
        for k, line in enumerate(rest):
            if found(line):
                del rest[k]
                return True
        fault(where, f"{what} is none of the address lines {rest!r}")
        return False
    for p in h["phones"]:
        take(f"phone {p!r}", lambda line: is_phone_line(line, p))
    for e in h["emails"]:
        take(f"e-mail {e!r}", lambda line: is_email_line(line, e))
    fault.same(f"{where} phone", h["phones"][0]["number"] if h["phones"] else None, h["phone"])
    fault.same(f"{where} email", h["emails"][0] if h["emails"] else None, h["email"])
    if rest != h["postal_lines"] + h["notes"]:
        fault(where, f"the postal lines {h['postal_lines']!r} and notes {h['notes']!r} are not the other lines "
                     f"{rest!r} in order")
    city = [h[k] for k in ("city", "region", "postal_code")]
    streets = list(h["postal_lines"])
    if any(c is None for c in city) and any(c is not None for c in city):
        fault(where, f"city, region and postal code must be known together: {city}")
    elif city[0] is not None:
        pattern = re.compile(re.escape(city[0]) + r"[ \t]*,?[ \t]*\(?" + re.escape(city[1]) + r"\)?[ \t]+" +
                             re.escape(city[2]))
        if not streets or not pattern.fullmatch(streets[-1]):
            fault(where, f"the last postal line {streets[-1:]!r} does not read {city}")
        streets = streets[:-1]
    elif h["notes"]:
        fault(where, f"notes {h['notes']!r} without a city line")
    if street_lines(h) != streets:
        fault(where, f"the street {street_lines(h)!r} is not the postal lines before the city line {streets!r}")
    if h["uid"] != household_uid(h):
        fault(where, f"uid {h['uid']!r}, not {household_uid(h)!r}")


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
        lists = ("children", "address_lines", "postal_lines", "emails", "notes")
        typed = True
        for k in lists:
            if not isinstance(h[k], list) or not all(isinstance(x, str) for x in h[k]):
                fault(where, f"{k} must be a list of strings")
                typed = False
        for k in HOUSEHOLD_KEYS[5:11]:
            if h[k] is not None and not isinstance(h[k], str):
                fault(where, f"{k} must be a string or null")
                typed = False
        if not isinstance(h["uid"], str):
            fault(where, "uid must be a string")
            typed = False
        if not isinstance(h["phones"], list) or not all(
                isinstance(p, dict) and list(p) == ["number", "kind"] and isinstance(p["number"], str) and
                isinstance(p["kind"], (str, type(None))) for p in h["phones"]):
            fault(where, "phones must be a list of {number, kind}, number a string, kind a string or null")
            typed = False
        if typed:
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


def phone_text(p):
    return p["number"] if p["kind"] is None else f"{p['kind']}: {p['number']}"


def address_cells(h):
    """The address and contact cells of household h, as CONTACT_COLUMNS names them."""
    return (["\n".join(street_lines(h))] + [h[k] or "" for k in ("city", "region", "postal_code", "phone")] +
            ["\n".join(phone_text(p) for p in h["phones"][1:]), h["email"] or "", "\n".join(h["emails"][1:]),
             "\n".join(h["notes"]), "\n".join(h["postal_lines"])])


def cells_to_household(fault, where, row):
    """The address parts a row's contact cells give (row: from Street on)."""
    street, city, region, code, phone, other_phones, email, other_emails, notes, address = row
    lines = lambda cell: cell.split("\n") if cell else []
    phones = ([{"number": phone, "kind": None}] if phone else [])
    for p in lines(other_phones):
        m = re.fullmatch(r"([^:]+): (.*)", p)
        phones.append({"number": m.group(2), "kind": m.group(1)} if m else {"number": p, "kind": None})
    postal = lines(address)
    streets = postal[:-1] if city else postal
    if street_lines({"street": street or None}) != streets:
        fault(where, f"Street {street!r} is not the Address {address!r} but its city line")
    return dict(street=street or None, city=city or None, region=region or None, postal_code=code or None,
                phone=phone or None, email=email or None, postal_lines=postal, phones=phones,
                emails=([email] if email else []) + lines(other_emails), notes=lines(notes))


def check_csv(fault, text, expect):
    households = []
    for r, row in enumerate(csv_rows(fault, text, CSV_HEADER), 2):
        if len(row) != len(CSV_HEADER):
            continue
        fault.same(f"row {r} Household", str(r - 1), row[0])
        # The children stay one string: a child's name may hold "; " too.
        h = dict(surname=row[1], head=row[2], spouse=row[3], children=row[4])
        h.update(cells_to_household(fault, f"row {r}", row[5:]))
        households.append(h)
    if expect is not None:
        # As the cells hold them: "" where JSON has null, the children joined.
        # The Phone cell holds the first phone's number alone, without its kind.
        def cells(h):
            c = {k: "; ".join(v) if k == "children" else "" if v is None else v for k, v in h.items()
                 if k not in ("address_lines", "uid")}
            if c.get("phones"):
                c["phones"] = [{"number": c["phones"][0]["number"], "kind": None}] + c["phones"][1:]
            return c
        compare_households(fault, [cells(h) for h in expect["households"]], households,
                           lambda h, keys: {k: "" if h.get(k) is None else h[k] for k in keys})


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
            if "postal_lines" in h:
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
        def as_shown(v):
            if isinstance(v, str):
                return shown(v)
            if isinstance(v, list):
                return [as_shown(x) for x in v]
            if isinstance(v, dict):
                return {k: as_shown(x) for k, x in v.items()}
            return v
        h = {k: as_shown(v) for k, v in h.items()}
        given = " & ".join(x for x in (h["head"], h["spouse"]) if x)
        n = card.n.value
        fault.same(f"{where} N", [h["surname"], given], [n.family, n.given])
        fault.same(f"{where} FN", " ".join(x for x in (given, h["surname"]) if x) or f"Household {i}", card.fn.value)
        if "postal_lines" not in h:
            continue
        fault.same(f"{where} UID", household_uid(h), card.uid.value if "uid" in card.contents else None)
        adr = values(card, "adr")
        if h["postal_lines"]:
            if len(adr) != 1:
                fault(where, f"one ADR expected, {len(adr)} found")
            else:
                a = adr[0]
                fault.same(f"{where} ADR", ["\n".join(street_lines(h)), h["city"] or "", h["region"] or "",
                                            h["postal_code"] or ""], [a.street, a.city, a.region, a.code])
            fault.same(f"{where} LABEL", ["\n".join(h["postal_lines"])], values(card, "label"))
        elif adr:
            fault(where, "an ADR without an address")
        tels = [(p.value, p.params.get("TYPE", [])) for p in card.contents.get("tel", [])]
        fault.same(f"{where} TEL", [p["number"] for p in h["phones"]], [t[0] for t in tels])
        for (number, types), p in zip(tels, h["phones"]):
            want = {"cell": "CELL", "cellular": "CELL", "mobile": "CELL", "work": "WORK", "office": "WORK",
                    "business": "WORK", "fax": "FAX", "pager": "PAGER"}.get((p["kind"] or "").lower(), "HOME")
            fault.same(f"{where} TEL {number} TYPE", [want], [t.upper() for t in types])
        fault.same(f"{where} EMAIL", h["emails"], values(card, "email"))
        note = ([f"Children: {', '.join(h['children'])}"] if h["children"] else []) + h["notes"]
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
