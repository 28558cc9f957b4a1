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
# More COLR v1 glyphs, one a paint form, over the outlines "small" (0, 0)-(200, 200), "wide"
# (0, 0)-(400, 200) and "full"; the transforms move "small" or "wide" in solid red:
#   "h" the full square, a linear gradient red to blue from x 0 to x 1000 (rotation point (0, 1000))
#   "i" the full square, a radial gradient green at (500, 500) radius 0 to red at radius 500
#   "j" translate (300, 500)                  "k" scale (1.5, 0.5) about (100, 100)
#   "l" rotate 90 degrees "wide"              "m" rotate 90 degrees about (200, 0), "wide"
#   "n" skew x 45 degrees                     "o" skew y 45 degrees about (100, 0)
#   "p" affine (1, 0, 0.5, 2, 100, 0)         "q" scale (1.5, 0.5)
#   "r" variable uniform scale 0.5 about (1000, 1000) of "full", variable solid blue
#   "s" translate (100, 0) of the colour glyph "c" (its clip box comes with it)
#   "t" composite: the full square in red, then "small" in green over it
#   "u" layers: the full square in blue, then "small" with a variable linear gradient red to green
#       whose stops sit at -0.5 and 1.5 of x 50..150 (outside 0..1), so red at x 0 to green at 200
#   "v" uniform scale 0.5 of "full"           "w" variable translate (300, 500)
#   "x" the full square, a linear gradient red to blue from (0, 0) towards (1000, 0) with the rotation
#       point (1000, 1000): the colour runs along (1, -1), red at (0, 0) to blue at (500, -500)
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


paint_forms = "hijklmnopqrstuvwx"
order = [".notdef", "a", "b", "c", "d", "f", "left", "right", "full", "small", "wide"] + list(paint_forms)
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(order)
fb.setupCharacterMap({ord(name): name for name in "abcdf" + paint_forms})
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
    "small": rect(0, 0, 200, 200),
    "wide": rect(0, 0, 400, 200),
}
# The paint-form glyphs' own outlines are never drawn: a square that no paint form's bounds match.
glyphs.update({name: rect(0, 0, 10, 10) for name in paint_forms})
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
NO_VARIATION = 0xFFFFFFFF


def solid(index, glyph="small"):
    return {"Format": ot.PaintFormat.PaintGlyph, "Glyph": glyph,
            "Paint": {"Format": ot.PaintFormat.PaintSolid, "PaletteIndex": index, "Alpha": 1.0}}


def moved(paint_format, glyph="small", **fields):
    return {"Format": paint_format, "Paint": solid(0, glyph), **fields}


F = ot.PaintFormat
paints = {
    "a": [("left", 0), ("right", 0xFFFF)],
    "f": [("full", 2)],
    "b": sweep,
    "c": clipped,
    "h": {"Format": F.PaintGlyph, "Glyph": "full",
          "Paint": {"Format": F.PaintLinearGradient, "ColorLine": {"ColorStop": [(0.0, 0), (1.0, 2)]},
                    "x0": 0, "y0": 0, "x1": 1000, "y1": 0, "x2": 0, "y2": 1000}},
    "i": {"Format": F.PaintGlyph, "Glyph": "full",
          "Paint": {"Format": F.PaintRadialGradient, "ColorLine": {"ColorStop": [(0.0, 1), (1.0, 0)]},
                    "x0": 500, "y0": 500, "r0": 0, "x1": 500, "y1": 500, "r1": 500}},
    "j": moved(F.PaintTranslate, dx=300, dy=500),
    "k": moved(F.PaintScaleAroundCenter, scaleX=1.5, scaleY=0.5, centerX=100, centerY=100),
    "l": moved(F.PaintRotate, "wide", angle=90.0),
    "m": moved(F.PaintRotateAroundCenter, "wide", angle=90.0, centerX=200, centerY=0),
    "n": moved(F.PaintSkew, xSkewAngle=45.0, ySkewAngle=0.0),
    "o": moved(F.PaintSkewAroundCenter, xSkewAngle=0.0, ySkewAngle=45.0, centerX=100, centerY=0),
    "p": moved(F.PaintTransform, Transform={"xx": 1.0, "yx": 0.0, "xy": 0.5, "yy": 2.0, "dx": 100, "dy": 0}),
    "q": moved(F.PaintScale, scaleX=1.5, scaleY=0.5),
    "r": {"Format": F.PaintVarScaleUniformAroundCenter, "scale": 0.5, "centerX": 1000, "centerY": 1000,
          "VarIndexBase": NO_VARIATION,
          "Paint": {"Format": F.PaintGlyph, "Glyph": "full",
                    "Paint": {"Format": F.PaintVarSolid, "PaletteIndex": 2, "Alpha": 1.0,
                              "VarIndexBase": NO_VARIATION}}},
    "s": {"Format": F.PaintTranslate, "dx": 100, "dy": 0, "Paint": {"Format": F.PaintColrGlyph, "Glyph": "c"}},
    "t": {"Format": F.PaintComposite, "CompositeMode": "src_over", "BackdropPaint": solid(0, "full"),
          "SourcePaint": solid(1)},
    "u": {"Format": F.PaintColrLayers, "Layers": [
        solid(2, "full"),
        {"Format": F.PaintGlyph, "Glyph": "small",
         "Paint": {"Format": F.PaintVarLinearGradient, "VarIndexBase": NO_VARIATION,
                   "ColorLine": {"ColorStop": [
                       {"StopOffset": -0.5, "PaletteIndex": 0, "Alpha": 1.0, "VarIndexBase": NO_VARIATION},
                       {"StopOffset": 1.5, "PaletteIndex": 1, "Alpha": 1.0, "VarIndexBase": NO_VARIATION}]},
                   "x0": 50, "y0": 0, "x1": 150, "y1": 0, "x2": 50, "y2": 200}}]},
    "v": moved(F.PaintScaleUniform, "full", scale=0.5),
    "w": moved(F.PaintVarTranslate, dx=300, dy=500, VarIndexBase=NO_VARIATION),
    "x": {"Format": F.PaintGlyph, "Glyph": "full",
          "Paint": {"Format": F.PaintLinearGradient, "ColorLine": {"ColorStop": [(0.0, 0), (1.0, 2)]},
                    "x0": 0, "y0": 0, "x1": 1000, "y1": 0, "x2": 1000, "y2": 1000}},
}
font["COLR"] = buildCOLR(
    paints,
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
