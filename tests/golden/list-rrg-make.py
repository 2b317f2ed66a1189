#!/usr/bin/env python3
# list-rrg-make.py - writes the card files of the golden cases that list the
# RRG format, field by field, as the Windows 3.1 card program lays them out:
#
#   list-rrg-text-cards/in/phones.crd   text cards, one of them blank
#   list-rrg-objects/in/parish.crd      cards with embedded, static and linked objects
#   list-unicode-card-file/in/nt.crd    a card file with Unicode text (signature DKO)
#
#   python3 tests/golden/list-rrg-make.py    (from any folder; rewrites the three files)
#
# Every number in a card file is little-endian. The files are inputs of the
# cases, so a change here changes what the cases list: run the golden test
# after it.
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v)


def lp(s):
    # An OLE string: its length, NUL included, then its bytes and the NUL.
    return u32(len(s) + 1) + s + b"\0"


def blob(data):
    # A block of OLE data: its length, then its bytes.
    return u32(len(data)) + data


OLE_VERSION = u32(0x0501)  # first byte 1: OLE 1; second byte the minor number


def presentation(kind, width, height, data):
    # The picture an embedded or linked object shows, in a standard format
    # (METAFILEPICT, BITMAP or DIB).
    return (OLE_VERSION
            + u32(5)                   # format number: a class name follows
            + lp(kind)                 # class name of the presentation
            + u32(width) + u32(height)  # its size in 0.01 mm
            + blob(data))              # the picture's bytes


def card_data(obj, obj_type, text):
    # One card's data: object flag and ID, the object, then the character
    # size, the object's rectangle and type; then the text's length and text.
    # A card without an object has a zero flag, and its text follows at once.
    b = b""
    if obj is None:
        b += u16(0)                    # object flag: none
    else:
        object_id, ole = obj
        b += u16(1)                    # object flag: the card holds an object
        b += u32(object_id)            # the object's unique ID
        b += ole                       # the OLE object
        b += u16(8) + u16(16)          # character width and height
        b += u16(12) + u16(24)         # rectangle: left, top
        b += u16(140) + u16(104)       # right, bottom
        b += u16(obj_type)             # object type: embedded 0, linked 1, static 2
    b += u16(len(text))                # length of the text
    b += text                          # the text, each row ended by CR LF
    return b


def card_file(signature, last_object_id, cards):
    # Header: signature, last object's ID, card count; then one 52-byte index
    # entry a card; then the cards' data, in card order.
    head = signature + u32(last_object_id) + u16(len(cards))
    at = len(head) + 52 * len(cards)
    index, data = b"", b""
    for line, block in cards:
        index += (b"\0" * 6            # reserved
                  + u32(at + len(data))  # where the card's data begin
                  + b"\0"              # flag byte
                  + line.ljust(40, b"\0")  # the index line, NUL filled
                  + b"\0")             # the NUL that ends the entry
        data += block
    return head + index + data


def write(case, name, data):
    folder = os.path.join(here, case, "in")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


write("list-rrg-text-cards", "phones.crd", card_file(b"RRG", 0, [
    (b"ABERNATHY, Walter & Ruth",
     card_data(None, 0, b"418 Larkspur Lane\r\nMillbrook, OH 45011\r\n(555) 201-4471\r\n")),
    (b"CARMICHAEL, Harold", card_data(None, 0, b"")),  # a blank card: four zero bytes
    # Windows-1252 letters: e acute, n tilde, the euro sign.
    (b"NU\xd1EZ, Jos\xe9 & Ren\xe9e",
     card_data(None, 0, b"Calle Ma\xf1ana 12\r\nDues paid: 40 \x80\r\n")),
]))

# A small picture: a DIB header of 40 bytes and 8 bytes of bits, which the
# lister never looks into; a metafile picture the same way.
dib = u32(40) + u32(4) + u32(2) + u16(1) + u16(1) + b"\0" * 24 + b"\x0d\x0a\xff\x00" * 2
metafile = u16(1) + u16(9) + u16(0x300) + b"\0" * 12
write("list-rrg-objects", "parish.crd", card_file(b"RRG", 5, [
    (b"ALDRIDGE, Thomas & Karen",
     card_data(None, 0, b"2207 Quarry Hill Road\r\nMillbrook, OH 45011\r\n")),
    # An embedded Paintbrush picture: version, format 2, class, topic and
    # item names, the object's own data, then the picture it shows.
    (b"PARISH HALL",
     card_data((1, OLE_VERSION + u32(2) + lp(b"PBrush") + lp(b"") + lp(b"")
                + blob(b"BM" + dib)
                + presentation(b"METAFILEPICT", 1270, 635, metafile)),
               0, b"Key at the office\r\nHeating: ask Tom\r\n")),
    # A static picture, no text: version, format 3, class, size, the bytes.
    (b"ST MARK'S WINDOW",
     card_data((2, OLE_VERSION + u32(3) + lp(b"DIB") + u32(1270) + u32(635) + blob(dib)), 2, b"")),
    # A linked drawing: after the item name come the network name, its type
    # and driver version, and the link's update option; then the picture.
    (b"ROTA",
     card_data((3, OLE_VERSION + u32(1) + lp(b"PBrush") + lp(b"C:\\OFFICE\\ROTA.BMP") + lp(b"")
                + lp(b"\\\\OFFICE\\C") + u32(0) + u32(0)
                + presentation(b"BITMAP", 1270, 635, dib)),
               1, b"Flowers: see the linked sheet\r\n")),
    # Embedded objects whose picture is in a clipboard format rather than a
    # standard one: known by its name (number 0, then the name), or by its
    # number alone (CF_DIB, 8).
    (b"HYMN LIST",
     card_data((4, OLE_VERSION + u32(2) + lp(b"Package") + lp(b"") + lp(b"")
                + blob(b"Abide with me\r\n")
                + OLE_VERSION + u32(5) + lp(b"Package") + u32(0) + lp(b"Rich Text Format") + blob(b"{\\rtf1}")),
               0, b"Sunday 10:30\r\n")),
    (b"SEATING PLAN",
     card_data((5, OLE_VERSION + u32(2) + lp(b"PBrush") + lp(b"") + lp(b"")
                + blob(b"BM" + dib)
                + OLE_VERSION + u32(5) + lp(b"PBrush") + u32(8) + blob(dib)),
               0, b"")),
]))

# Windows NT's card files with Unicode text: as RRG, says the format's
# description, but with signature DKO and 16-bit characters. How that changes
# the sizes of the index and of the text is not described: here the index
# entry keeps its 52 bytes and the text's length counts characters. pewrol
# reads no further than the signature.
write("list-unicode-card-file", "nt.crd",
      b"DKO" + u32(0) + u16(1)
      + b"\0" * 6 + u32(9 + 52) + b"\0" + "GIBBS, Alan".encode("utf-16-le").ljust(41, b"\0")
      + u16(0) + u16(6) + "Owen\r\n".encode("utf-16-le"))
