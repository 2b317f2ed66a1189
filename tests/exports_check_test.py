#!/usr/bin/python3
"""exports_check.py finds the faults it is there for: each sample export,
spoilt in one way, must fail with the fault named, and as written must pass.

Usage:  exports_check_test.py SAMPLES_FOLDER EXPECTED_FOLDER
"""

import json
import os
import sys

# The checker beside this file, whatever folder the test runs from, and no
# compiled copy of it left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import exports_check  # noqa: E402


def unfold(raw):
    return raw.replace(b"\r\n ", b"")


def split_character(raw):
    """The first fold moved one octet back, into the middle of a UTF-8 character."""
    at = raw.index("é".encode()) + 1
    return raw[:at] + b"\r\n " + raw[at:]


def same(raw):
    return raw


def main(samples, expected):
    def read(name):
        with open(os.path.join(samples, name), "rb") as f:
            return f.read()

    with open(os.path.join(expected, "parish.json"), encoding="utf-8") as f:
        parish = json.load(f)
    with open(os.path.join(expected, "dos.json"), encoding="utf-8") as f:
        dos = json.load(f)
    with open(os.path.join(expected, "cards.json"), encoding="utf-8") as f:
        cards = json.load(f)

    cases = [
        # (what is spoilt, format, file, spoil, expected, a part of the fault)
        ("nothing", "csv", "parish.csv", same, parish, None),
        ("nothing", "people-csv", "parish.people.csv", same, parish, None),
        ("nothing", "vcard", "parish.vcf", same, parish, None),
        ("nothing", "json", "parish.json", same, parish, None),
        ("no byte-order mark", "csv", "parish.csv", lambda b: b[3:], parish, "no byte-order mark"),
        ("a formula let through", "csv", "parish.csv", lambda b: b.replace(b"\"'=HYP", b"\"=HYP"), parish,
         "would run as a formula"),
        ("a row ending in LF", "csv", "parish.csv", lambda b: b.replace(b"\r\n2,", b"\n2,"), parish,
         "ends in LF without CR"),
        ("a cell of the wrong value", "csv", "parish.csv", lambda b: b.replace(b",Ashford,", b",Ashfort,"), parish,
         "city"),
        ("the households of another file", "csv", "parish.csv", same, dos, "households expected"),
        ("a cell too many", "csv", "parish.csv", lambda b: b.replace(b",Harold,", b",Harold,,"), None, "cells"),
        ("a spouse left out", "people-csv", "parish.people.csv",
         lambda b: b.replace(b"1,Spouse,Ruth,ABERNATHY,418 Larkspur Lane,Millbrook,OH,45011,(555) 201-4471,,,,,"
                             b"\"418 Larkspur Lane\nMillbrook, OH 45011\"\r\n", b""),
         parish, "people"),
        ("two spouses", "people-csv", "parish.people.csv",
         lambda b: b.replace(b"2,Child,Emily", b"2,Spouse,Emily"), None, "roles"),
        ("an address that differs on one row", "people-csv", "parish.people.csv",
         lambda b: b.replace(b"2,Child,Noah,ALDRIDGE,2207", b"2,Child,Noah,ALDRIDGE,2208"), None, "address"),
        ("lines not folded", "vcard", "parish.vcf", unfold, parish, "more than 75"),
        ("a character split by a fold", "vcard", "parish.vcf", split_character, None, "split"),
        ("no N", "vcard", "parish.vcf", lambda b: b.replace(b"N:CARMICHAEL;Harold;;;\r\n", b""), None, "no N"),
        ("a comma not escaped", "vcard", "parish.vcf", lambda b: b.replace(b"N:O'NEIL\\, JR", b"N:O'NEIL, JR"), parish,
         "N"),
        ("a phone of the wrong value", "vcard", "parish.vcf", lambda b: b.replace(b"201-8836", b"201-8837"), parish,
         "TEL"),
        ("a further phone lost", "vcard", "parish.vcf", lambda b: b.replace(b"TEL;TYPE=HOME:514-555-0100\r\n", b""),
         parish, "TEL"),
        ("a phone's kind lost", "vcard", "parish.vcf", lambda b: b.replace(b"TEL;TYPE=CELL:", b"TEL;TYPE=HOME:"),
         parish, "TYPE"),
        ("a UID of another household", "vcard", "parish.vcf", lambda b: b.replace(b"UID:urn:uuid:7d40b334", b"UID:urn:uuid:7d40b335"),
         parish, "UID"),
        ("a note lost", "vcard", "parish.vcf", lambda b: b.replace(b"\\nGate code 1234", b""), parish, "NOTE"),
        ("an e-mail cut", "csv", "parish.csv", lambda b: b.replace(b"lefebvre@paroisse-example.org", b"lefebvre@paroisse-exa"),
         parish, "email"),
        ("a phone's kind not its label", "json", "parish.json",
         lambda b: b.replace(b"\"kind\": \"Cell\"", b"\"kind\": \"Work\""), None, "phone"),
        ("a note taken for a street line", "json", "parish.json",
         lambda b: b.replace(b"\"notes\": [\"Gate code 1234\"]", b"\"notes\": []"), None, "postal lines"),
        ("a key left out", "json", "parish.json", lambda b: b.replace(b", \"notes\": []}", b"}", 1),
         None, "keys must be"),
        ("the city line in the street", "json", "parish.json",
         lambda b: b.replace(b"\"street\": \"1190 Old Mill Road\"", b"\"street\": \"1190 Old Mill Road\\nAshford\""),
         None, "street"),
        ("a phone that is no address line", "json", "parish.json",
         lambda b: b.replace(b"\"phone\": \"(555) 201-4471\"", b"\"phone\": \"(555) 201-4472\""), None, "phone"),
        ("a diagnostic's number", "json", "parish.json", lambda b: b.replace(b": 140}", b": 141}"), parish,
         "diagnostics"),
        ("not JSON", "json", "parish.json", lambda b: b[:-3], None, "JSONDecodeError"),
        ("a key given twice", "json", "parish.json", lambda b: b.replace(b"{\"surname\"", b"{\"head\": \"\", \"surname\"", 1),
         None, "twice"),
        ("nothing", "cards-csv", "cards.csv", same, cards, None),
        ("nothing", "cards-vcard", "cards.vcf", same, cards, None),
        ("nothing", "cards-json", "cards.json", same, cards, None),
        ("a card's text", "cards-csv", "cards.csv", lambda b: b.replace(b"\"x\"", b"y").replace(b",x\r\n", b",y\r\n"),
         cards, "cards"),
        ("a card's note", "cards-vcard", "cards.vcf", lambda b: b.replace(b"NOTE:x\r\n", b"NOTE:y\r\n"), cards,
         "NOTE"),
        ("a card's number", "cards-json", "cards.json", lambda b: b.replace(b"\"card\": 2,", b"\"card\": 3,"), None,
         "card must be 2"),
    ]
    failed = 0
    for why, form, name, spoil, expect, fault in cases:
        raw = read(name)
        spoilt = spoil(raw)
        if spoil is not same and spoilt == raw:
            print(f"FAIL {form} {why}: the spoiling changed nothing")
            failed += 1
            continue
        faults = exports_check.check(form, spoilt, expect)
        if fault is None:
            ok = not faults
        else:
            ok = any(fault in line for line in faults)
        print(f"{'ok  ' if ok else 'FAIL'} {form} {why}" + ("" if ok else f": {faults}"))
        failed += not ok
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
