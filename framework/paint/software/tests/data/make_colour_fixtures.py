#!/usr/bin/env python3
# Makes the colour fonts the colour glyph tests read (colour_fixture.ttf, cbdt_fixture.ttf,
# ebdt_fixture.ttf). Needs fontTools (Debian: python3-fonttools);
# run by hand from this folder after changing it, and commit what it writes:
#   /usr/bin/python3 make_colour_fixtures.py
#
# colour_fixture.ttf (1000 units per em), CPAL palette 0 = red, green, blue:
#   U+0061 "a"  COLR v0: the left square in red, the right square in 0xFFFF (the text colour);
#               also in the sbix strikes, so an over-large "a" still has strike data.
#   U+0062 "b"  COLR v1: the full square (0, 0)-(1000, 1000) with a sweep from 0 to 180 degrees.
#   U+0063 "c"  COLR v1: the full square in green under a clip box (250, 250)-(750, 750).
#   U+0066 "f"  COLR v0 only: the full square in blue, so an over-large "f" has no colour form.
#   U+0064 "d"  sbix only: strikes of 20, 40 and 160 ppem, 4, 8 and 32 pixels square, each opaque
#               in its own colour (red, green, blue), origin offset (0, 0).
import struct
import zlib

from fontTools.colorLib.builder import buildCOLR, buildCPAL
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables import otTables as ot
from fontTools.ttLib.tables._s_b_i_x import table__s_b_i_x
from fontTools.ttLib.tables.sbixGlyph import Glyph as SbixGlyph
from fontTools.ttLib.tables.sbixStrike import Strike


def rect(x0, y0, x1, y1):
    pen = TTGlyphPen(None)
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()
    return pen.glyph()


def png(size, rgba):
    raw = b"".join(b"\x00" + bytes(rgba) * size for _ in range(size))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


order = [".notdef", "a", "b", "c", "d", "f", "left", "right", "full"]
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(order)
fb.setupCharacterMap({0x61: "a", 0x62: "b", 0x63: "c", 0x64: "d", 0x66: "f"})
glyphs = {
    ".notdef": rect(100, 0, 400, 500),
    "a": rect(100, 0, 900, 400),
    "b": rect(0, 0, 1000, 1000),
    "c": rect(0, 0, 1000, 1000),
    "d": rect(0, 0, 500, 500),
    "f": rect(0, 0, 1000, 1000),
    "left": rect(100, 0, 400, 400),
    "right": rect(600, 0, 900, 400),
    "full": rect(0, 0, 1000, 1000),
}
fb.setupGlyf(glyphs)
# Left side bearings equal to each outline's xMin, so that outlines are drawn where they are defined.
fb.setupHorizontalMetrics({name: (1000, glyphs[name].xMin) for name in order})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupOS2()
fb.setupPost()
fb.setupNameTable({"familyName": "Colour Fixture", "styleName": "Regular"})
font = fb.font

font["CPAL"] = buildCPAL([[(1.0, 0.0, 0.0, 1.0), (0.0, 1.0, 0.0, 1.0), (0.0, 0.0, 1.0, 1.0)]])
sweep = {
    "Format": ot.PaintFormat.PaintGlyph,
    "Glyph": "full",
    "Paint": {
        "Format": ot.PaintFormat.PaintSweepGradient,
        "ColorLine": {"ColorStop": [(0.0, 0), (1.0, 2)]},
        "centerX": 500,
        "centerY": 500,
        "startAngle": 0.0,
        "endAngle": 180.0,
    },
}
clipped = {
    "Format": ot.PaintFormat.PaintGlyph,
    "Glyph": "full",
    "Paint": {"Format": ot.PaintFormat.PaintSolid, "PaletteIndex": 1, "Alpha": 1.0},
}
font["COLR"] = buildCOLR(
    {"a": [("left", 0), ("right", 0xFFFF)], "f": [("full", 2)], "b": sweep, "c": clipped},
    glyphMap=font.getReverseGlyphMap(),
    clipBoxes={"c": (250, 250, 750, 750)},
)

sbix = table__s_b_i_x()
for ppem, side, colour in ((20, 4, (255, 0, 0, 255)), (40, 8, (0, 255, 0, 255)), (160, 32, (0, 0, 255, 255))):
    strike = Strike(ppem=ppem, resolution=72)
    for name in ("a", "d"):
        strike.glyphs[name] = SbixGlyph(glyphName=name, graphicType="png ", imageData=png(side, colour))
    sbix.strikes[ppem] = strike
font["sbix"] = sbix

font.save("colour_fixture.ttf")


# cbdt_fixture.ttf: U+0065 "e" only in CBLC/CBDT strikes of 20, 40 and 160 ppem, 5, 10 and 40
# pixels square, opaque red, green and blue; each strike one index subtable of format 1 with PNG
# image data of format 17 (small metrics: bearing x 0, bearing y the side, so the image sits on
# the baseline).
#
# ebdt_fixture.ttf: U+0067 "g" with an outline (the square 0..500 units) and EBLC/EBDT strikes
# without colour: 12 ppem at 1 bit a pixel (6 px square) and 24 ppem at 8 bits (12 px square), all
# ink; each strike one index subtable of format 1 with image data of format 1 (small metrics,
# byte-aligned rows).
#
# Both pairs of tables: `strikes` holds (ppem, side, bit depth, image format, the image data after
# the glyph's small metrics).
def strike_tables(major_version, glyph_id, strikes):
    data = bytearray(struct.pack(">HH", major_version, 0))
    location = bytearray(struct.pack(">HHI", major_version, 0, len(strikes)))
    records_end = 8 + 48 * len(strikes)
    arrays = bytearray()
    records = bytearray()
    for ppem, side, bit_depth, image_format, image in strikes:
        data_offset = len(data)
        data += struct.pack(">BBbbB", side, side, 0, side, side) + image
        array_offset = records_end + len(arrays)
        subtable = struct.pack(">HHI", 1, image_format, data_offset) + struct.pack(">II", 0, len(data) - data_offset)
        array = struct.pack(">HHI", glyph_id, glyph_id, 8) + subtable
        arrays += array
        line_metrics = struct.pack(">bbBbbbbbbbbb", side, 0, side, 0, 0, 0, 0, 0, 0, 0, 0, 0)
        records += struct.pack(">IIII", array_offset, len(array), 1, 0) + line_metrics + line_metrics
        records += struct.pack(">HHBBBb", glyph_id, glyph_id, ppem, ppem, bit_depth, 1)
    return bytes(location + records + arrays), bytes(data)


from fontTools.ttLib.tables.DefaultTable import DefaultTable  # noqa: E402


def save_strike_font(path, family, name, code_point, tags, tables):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder([".notdef", name])
    fb.setupCharacterMap({code_point: name})
    fb.setupGlyf({".notdef": rect(100, 0, 400, 500), name: rect(0, 0, 500, 500)})
    fb.setupHorizontalMetrics({".notdef": (1000, 100), name: (1000, 0)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupOS2()
    fb.setupPost()
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    for tag, data in zip(tags, tables):
        table = DefaultTable(tag)
        table.data = data
        fb.font[tag] = table
    fb.font.save(path)


def png_strike(ppem, side, colour):
    image = png(side, colour)
    return (ppem, side, 32, 17, struct.pack(">I", len(image)) + image)


def ink_strike(ppem, side, bit_depth):
    return (ppem, side, bit_depth, 1, bytes([0xFF] * ((side * bit_depth + 7) // 8)) * side)


colour_strikes = (png_strike(20, 5, (255, 0, 0, 255)), png_strike(40, 10, (0, 255, 0, 255)),
                  png_strike(160, 40, (0, 0, 255, 255)))
save_strike_font("cbdt_fixture.ttf", "Strike Fixture", "e", 0x65, ("CBLC", "CBDT"), strike_tables(3, 1, colour_strikes))
save_strike_font("ebdt_fixture.ttf", "Grey Strike Fixture", "g", 0x67, ("EBLC", "EBDT"),
                 strike_tables(2, 1, (ink_strike(12, 6, 1), ink_strike(24, 12, 8))))
