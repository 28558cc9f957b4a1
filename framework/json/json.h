#pragma once
// The JSON module: a value tree, a reader with line and column, typed record reading with fixed
// error texts, and the compact and pretty writers. Include this header.
//
// Decisions fixed here, for every caller:
//
// Syntax. One document; white space is space, tab, line feed and carriage return only; anything
// but white space after the document is an error. Arrays and objects nest at most 127 deep.
// Strings must be valid UTF-8. Escapes are \" \\ \/ \b \f \n \r \t and \uXXXX (either case of
// hex); a surrogate pair escape decodes to one character, a lone surrogate is an error.
// A number follows the JSON grammar: an integer literal becomes u64 (0 to 2^64-1) or i64
// (-2^63 to -1; "-0" is u64 0), anything else (fraction, exponent, integers beyond both
// ranges) an f64, rounded to nearest; a float that overflows the f64 range is an error, one that
// underflows becomes 0.
//
// Syntax error texts (always followed by the position):
//   "EOF while parsing a value"       "EOF while parsing a list"     "EOF while parsing an object"
//   "EOF while parsing a string"      "expected value"               "expected ident"
//   "expected `:`"                    "expected `,` or `]`"          "expected `,` or `}`"
//   "key must be a string"            "trailing comma"               "trailing characters"
//   "invalid number"                  "number out of range"          "invalid escape"
//   "invalid unicode code point"      "recursion limit exceeded"
//   "control character (\u0000-\u001F) found while parsing a string"
//   "lone leading surrogate in hex escape"   "lone trailing surrogate in hex escape"
//
// Positions. " at line <l> column <c>" follows every error found while reading text, both
// counted from 1; the column counts bytes (not characters) from the start of the line. A
// syntax error points at the byte where the text went wrong (the end of the text: one past its
// last byte; a number out of range: its first byte; a bad surrogate escape: its backslash). A
// typed-read error points at the last byte of the offending value (a key error: the key's
// closing quote; a missing field or a length error: the closing bracket).
// Errors found while converting a tree carry no position.
//
// Typed reads (record.h): the first error ends the read and no partial value is returned.
// Messages: "missing field `x`", "duplicate field `x`", "unknown field `x`, expected `a`" /
// "... expected one of `a`, `b`" / "... there are no fields", "unknown variant `x`, expected one
// of `a`, `b`" ("expected `a`" for a single name), "invalid type: <found>, expected <what>",
// "invalid value: <found>, expected <what>", "invalid length <n>, expected struct <T> with <k>
// elements" ("element" when k is 1), "invalid length <n>, expected fewer elements in array",
// "invalid value: map, expected map with a single key"; fixed-length arrays "invalid length <n>,
// expected an array of length <N>". A record with the strict array form (record.h), and a
// fixed-length array, given too many values fails with "trailing characters" (at the first value
// too many) when read from text. <found> is "null", "boolean `true`",
// "integer `-3`", "floating point `1.5`" (the f64 writer's text of the value), "string \"x\""
// (the text with the writer's escapes), "sequence" or "map". Widths are named "u8" ... "u64",
// "i8" ... "i64", and "usize" for size fields; floats "f32"/"f64". Enumeration objects with one
// key are accepted from text as from trees.
//
// Writing (writer.h). Integers in plain decimal. Floats in the shortest text that reads back to
// the same value. With that value as the n shortest digits d times 10^k, and p = n + k:
//   k >= 0 and p <= 13 (f32) / 16 (f64)   digits, zeros, ".0"      1.0  12340000000.0
//   0 < p <= 13 / 16                       a point inside d         0.75 12.34
//   -6 < p <= 0 (f32) / -5 < p <= 0 (f64)  "0.", zeros, digits      0.001
//   otherwise                              exponent form            1e20  1.5e-7
// (a lower-case e, a minus sign when negative, never a plus sign or leading zeros). Not-finite
// floats are written as the nearest finite value (NaN as 0.0), so the text always reads back.
// Strings: \" and \\, \b \f \n \r \t, \u00xx (lower-case hex) for
// the other controls below 0x20; "/" and 0x7F and all other text unchanged. Bytes that are not
// UTF-8 (only possible in strings that did not come from a read) are written as U+FFFD, so that
// what is written always reads back.
#include "framework/json/error.h"
#include "framework/json/node.h"
#include "framework/json/parse.h"
#include "framework/json/path.h"
#include "framework/json/record.h"
#include "framework/json/value.h"
#include "framework/json/writer.h"
