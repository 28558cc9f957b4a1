#!/usr/bin/env python3
# Makes the tiny fonts the face tests read. Needs fontTools (Debian: python3-fonttools); run by
# hand from this folder after changing it, and commit what it writes:
#   python3 make_fixtures.py
# Every font has the glyphs .notdef and "a" (mapped from U+0061); what differs is the name table,
# the head table or a colour table, each case in a file named after it.
import io
import random
import struct

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection, TTFont
from fontTools.ttLib.tables.DefaultTable import DefaultTable


def square():
    pen = TTGlyphPen(None)
    pen.moveTo((100, 0))
    pen.lineTo((100, 500))
    pen.lineTo((400, 500))
    pen.lineTo((400, 0))
    pen.closePath()
    return pen.glyph()


def base_font():
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder([".notdef", "a"])
    fb.setupCharacterMap({0x61: "a"})
    fb.setupGlyf({".notdef": square(), "a": square()})
    fb.setupHorizontalMetrics({".notdef": (500, 100), "a": (500, 100)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupOS2()
    fb.setupPost()
    return fb


def utf16(text):
    return text.encode("utf-16-be")


def raw_name_table(records, lang_tags=None):
    # records: (platform, encoding, language, name id, encoded bytes); a version-1 table when
    # lang_tags is given.
    strings = b""
    entries = []
    for platform, encoding, language, name_id, data in records:
        entries.append((platform, encoding, language, name_id, len(data), len(strings)))
        strings += data
    tag_entries = []
    for tag in lang_tags or []:
        data = utf16(tag)
        tag_entries.append((len(data), len(strings)))
        strings += data
    version = 1 if lang_tags is not None else 0
    header_size = 6 + 12 * len(entries) + (2 + 4 * len(tag_entries) if version == 1 else 0)
    out = struct.pack(">HHH", version, len(entries), header_size)
    for entry in entries:
        out += struct.pack(">HHHHHH", *entry)
    if version == 1:
        out += struct.pack(">H", len(tag_entries))
        for entry in tag_entries:
            out += struct.pack(">HH", *entry)
    return out + strings


def font_with_names(records, lang_tags=None):
    font = base_font().font
    table = DefaultTable("name")
    table.data = raw_name_table(records, lang_tags)
    font["name"] = table
    return font


def save(font, path):
    font.save(path)


def font_bytes(font):
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def named(family):
    return font_with_names([(3, 1, 0x409, 1, utf16(family))])


# Macintosh English first, then Windows en-US: the en-US record wins.
save(font_with_names([(1, 0, 0, 1, b"Mac English"), (3, 1, 0x409, 1, utf16("Windows US"))]), "mac_and_windows.ttf")
# The only typographic family is Japanese: it is the first record of its pass, so it is returned.
save(font_with_names([(3, 1, 0x409, 1, utf16("Legacy")), (3, 1, 0x411, 16, utf16("日本語"))]), "japanese_only_16.ttf")
# A typographic family unlike the family.
save(font_with_names([(3, 1, 0x409, 1, utf16("Legacy Family")), (3, 1, 0x409, 16, utf16("Typographic Family"))]), "typographic_family.ttf")
# A version-1 table whose second record carries the language tag en-US.
save(font_with_names([(3, 1, 0x411, 1, utf16("Japanese")), (3, 1, 0x8000, 1, utf16("Tagged"))], ["en-US"]), "language_tag.ttf")
# Mac Roman: 0x8E is e with acute accent.
save(font_with_names([(1, 0, 0, 1, b"Caf\x8e")]), "mac_roman.ttf")
# A name record whose string runs past the table's end decodes to the empty string.
bad = font_with_names([])
bad["name"].data = struct.pack(">HHH", 0, 1, 18) + struct.pack(">HHHHHH", 3, 1, 0x409, 1, 200, 0)
save(bad, "name_out_of_bounds.ttf")

# head.unitsPerEm = 0.
zero = base_font()
zero.font["head"].unitsPerEm = 0
save(zero.font, "zero_units_per_em.ttf")

# A face whose only colour data is an sbix table with no strikes (version 1, flags 1).
sbix = named("Bitmap Colour")
table = DefaultTable("sbix")
table.data = struct.pack(">HHI", 1, 1, 0)
sbix["sbix"] = table
save(sbix, "sbix_only.ttf")

# Two faces with different family names.
pair = TTCollection()
pair.fonts = [named("Pair One"), named("Pair Two")]
pair.save("two_faces.ttc")

# Three faces whose second offset points at bytes that are no font.
triple = TTCollection()
triple.fonts = [named("Triple One"), named("Triple Two"), named("Triple Three")]
buffer = io.BytesIO()
triple.save(buffer)
data = bytearray(buffer.getvalue())
garbage_offset = len(data)
data += b"\xde\xad\xbe\xef" * 8
struct.pack_into(">I", data, 12 + 4, garbage_offset)
with open("three_faces_second_broken.ttc", "wb") as f:
    f.write(bytes(data))

rng = random.Random(7)
with open("random_bytes.bin", "wb") as f:
    f.write(bytes(rng.randrange(256) for _ in range(512)))


# Faces for matching, itemisation and shaping. Each maps "a" and the characters it names.
def font_with(chars, weight=400, family="Fixture", upem=1000, advances=None, fvar_axes=None, italic=False):
    names = ["glyph%04X" % c for c in chars]
    fb = FontBuilder(upem, isTTF=True)
    order = [".notdef", "a"] + names
    fb.setupGlyphOrder(order)
    cmap = {0x61: "a"}
    cmap.update({c: n for c, n in zip(chars, names)})
    fb.setupCharacterMap(cmap)
    fb.setupGlyf({n: square() for n in order})
    metrics = {n: (500, 100) for n in order}
    for c, advance in (advances or {}).items():
        metrics["glyph%04X" % c] = (advance, 50)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": "Italic" if italic else "Regular"})
    fb.setupOS2(usWeightClass=weight, fsSelection=0x01 if italic else 0x40, sTypoAscender=800,
                sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    if fvar_axes:
        fb.setupFvar(fvar_axes, [])
    fb.setupPost()
    return fb.font


# One static family in four weights.
for w in (300, 400, 480, 700):
    save(font_with([], weight=w, family="Weights"), "weight_%d.ttf" % w)
# A slant axis from -20 to 0, upright by default.
save(font_with([], family="Slanted", fvar_axes=[("slnt", -20, 0, 0, "Slant")]), "slnt_axis.ttf")
# Digits of differing advance and no tnum feature: "1" is narrow, "8" the widest.
digit_advances = {0x30 + d: 500 for d in range(10)}
digit_advances[0x31] = 300
digit_advances[0x38] = 600
save(font_with(list(range(0x30, 0x3A)), family="Digits", advances=digit_advances), "digits.ttf")
# Two faces covering one Han character, told apart by their family; and a Private Use Area face.
save(font_with([0x4E00], family="Han One"), "han_one.ttf")
save(font_with([0x4E00], family="Han Two"), "han_two.ttf")
save(font_with([0xE000], family="Private Use"), "private_use.ttf")
