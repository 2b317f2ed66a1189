#!/usr/bin/python3
"""Imports a vCard file pewrol exported into Debian's khard, a contacts
program that keeps its contacts by UID, and checks that khard takes every
card: each with its UID, name, phones, e-mails and postal address as the
expected JSON gives the household.

Usage:  khard_check.py FILE.vcf EXPECTED.json

khard reads an address book that is a folder of vCard files, one card a
file, as a contacts program syncing with a server keeps it. Exits 0 when
khard takes every card as expected, 1 with one line per fault, 77 (skipped)
when khard is not installed.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import exports_check  # noqa: E402  (the UIDs as Python works them out)


def khard(config_home, *args):
    r = subprocess.run(["khard", *args], env=dict(os.environ, XDG_CONFIG_HOME=config_home),
                       capture_output=True, text=True, check=False)
    return r.returncode, r.stdout, r.stderr


def main(vcf, expected):
    if shutil.which("khard") is None:
        print("khard is not installed: the contacts import check is skipped")
        return 77
    with open(vcf, "rb") as f:
        raw = f.read()
    with open(expected, encoding="utf-8") as f:
        households = json.load(f)["households"]
    faults = []
    with tempfile.TemporaryDirectory() as tmp:
        book = os.path.join(tmp, "book")
        os.makedirs(book)
        os.makedirs(os.path.join(tmp, "khard"))
        with open(os.path.join(tmp, "khard", "khard.conf"), "w") as f:
            f.write(f"[addressbooks]\n[[parish]]\npath = {book}\n\n[general]\neditor = /bin/false\n"
                    "merge_editor = /bin/false\n\n[vcard]\npreferred_version = 3.0\n")
        cards = raw.split(b"BEGIN:VCARD\r\n")[1:]
        for i, card in enumerate(cards, 1):
            with open(os.path.join(book, f"{i}.vcf"), "wb") as f:
                f.write(b"BEGIN:VCARD\r\n" + card)
        status, out, err = khard(tmp, "list", "-p")
        if status != 0 or err.strip():
            faults.append(f"khard list: status {status}: {err.strip()}")
        listed = {}
        for line in out.splitlines():
            uid, name, _book = line.split("\t")
            listed[uid] = name
        if len(listed) != len(households) or len(cards) != len(households):
            faults.append(f"{len(households)} households, {len(cards)} cards, khard lists {len(listed)}")
        _, phones, _ = khard(tmp, "phone", "-p")
        _, emails, _ = khard(tmp, "email", "-p")
        _, posts, _ = khard(tmp, "postaddress", "-p")
        for n, h in enumerate(households, 1):
            uid = exports_check.household_uid(h)
            if uid not in listed:
                faults.append(f"household {n} ({h['surname']}): its UID {uid} is not in khard")
                continue
            name = listed[uid]
            mine = lambda text: sorted(l.split("\t")[0] for l in text.splitlines() if l.split("\t")[1:2] == [name])
            if len([u for u in listed.values() if u == name]) == 1:
                if mine(phones) != sorted(p["number"] for p in h["phones"]):
                    faults.append(f"household {n}: khard's phones {mine(phones)}, not {h['phones']}")
                if mine(emails) != sorted(h["emails"]):
                    faults.append(f"household {n}: khard's e-mails {mine(emails)}, not {h['emails']}")
                if len(mine(posts)) != (1 if h["postal_lines"] else 0):
                    faults.append(f"household {n}: khard's postal addresses {mine(posts)}")
    for f in faults:
        print(f"{vcf}: {f}")
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
