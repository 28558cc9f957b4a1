/*
 * Finds a face's family name in the raw bytes of its name table. A first pass over the records
 * settles which name ID counts; a second ranks the records of that ID by language, and only the
 * winner's string is decoded to UTF-8. Offsets and lengths go through one small reader that knows
 * the table's size, and text that does not fit or has an unhandled encoding comes out empty.
 * Grouping the faces of a family compares these names.
 */
#include "framework/text/fonts/family_names.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "framework/text/fonts/face_tables.h"

namespace vesk_text {
namespace {

// The Windows language IDs the OpenType name table lists. Only en-US matters by its tag; every
// other listed ID is some other language, which ranks below a record with no language.
constexpr std::array<std::uint16_t, 206> kWindowsLanguages = {
    0x0401, 0x0402, 0x0403, 0x0404, 0x0405, 0x0406, 0x0407, 0x0408, 0x0409, 0x040A, 0x040B, 0x040C, 0x040D,
    0x040E, 0x040F, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A,
    0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0432, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438,
    0x0439, 0x043A, 0x043B, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, 0x0450, 0x0451, 0x0452, 0x0453, 0x0454,
    0x0456, 0x0457, 0x045A, 0x045B, 0x045D, 0x045E, 0x0461, 0x0462, 0x0463, 0x0464, 0x0465, 0x0468, 0x046A,
    0x046B, 0x046C, 0x046D, 0x046E, 0x046F, 0x0470, 0x0478, 0x047A, 0x047C, 0x047E, 0x0480, 0x0481, 0x0482,
    0x0483, 0x0484, 0x0485, 0x0486, 0x0487, 0x0488, 0x048C, 0x0801, 0x0804, 0x0807, 0x0809, 0x080A, 0x080C,
    0x0810, 0x0813, 0x0814, 0x0816, 0x081A, 0x081D, 0x082C, 0x082E, 0x083B, 0x083C, 0x083E, 0x0843, 0x0845,
    0x0850, 0x085D, 0x085F, 0x086B, 0x0C01, 0x0C04, 0x0C07, 0x0C09, 0x0C0A, 0x0C0C, 0x0C1A, 0x0C3B, 0x0C6B,
    0x1001, 0x1004, 0x1007, 0x1009, 0x100A, 0x100C, 0x101A, 0x103B, 0x1401, 0x1404, 0x1407, 0x1409, 0x140A,
    0x140C, 0x141A, 0x143B, 0x1801, 0x1809, 0x180A, 0x180C, 0x181A, 0x183B, 0x1C01, 0x1C09, 0x1C0A, 0x1C1A,
    0x1C3B, 0x2001, 0x2009, 0x200A, 0x201A, 0x203B, 0x2401, 0x2409, 0x240A, 0x243B, 0x2801, 0x2809, 0x280A,
    0x2C01, 0x2C09, 0x2C0A, 0x3001, 0x3009, 0x300A, 0x301A, 0x3401, 0x3409, 0x340A, 0x3801, 0x380A, 0x3C01,
    0x3C0A, 0x4001, 0x4009, 0x400A, 0x4409, 0x440A, 0x4809, 0x480A, 0x4C0A, 0x500A, 0x540A,
};

// The Mac OS Roman characters of the bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kMacRomanHigh = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

enum class Language { None, English, EnglishUs, Other };

// A big-endian view of the table. u16 does not check its offset, so a has() or an equivalent bound
// on the record must come before it.
struct Reader {
  std::span<const std::uint8_t> bytes;
  bool has(std::size_t offset, std::size_t length) const {
    // Subtracting after the first test keeps the sum of offset and length from wrapping. With 100
    // bytes, offset 90 and length 10 fit, length 11 does not, and offset 101 fails before the
    // subtraction could go below zero.
    return offset <= bytes.size() && length <= bytes.size() - offset;
  }
  std::uint16_t u16(std::size_t offset) const {
    return static_cast<std::uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
  }
};

// Writes one to four bytes by the size of the code point, with six bits in each continuation byte:
// U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, that is C3 A9. Surrogates are not filtered here, so the
// caller replaces them first.
void append_utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A lone surrogate becomes U+FFFD, so the result is always valid UTF-8.
std::string decode_utf16be(std::span<const std::uint8_t> bytes) {
  std::string out;
  // An odd last byte is dropped, since the loop needs two bytes for a unit.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t unit = static_cast<char32_t>((bytes[i] << 8) | bytes[i + 1]);
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
      const char32_t low = static_cast<char32_t>((bytes[i + 2] << 8) | bytes[i + 3]);
      if (low >= 0xDC00 && low < 0xE000) {
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The
        // extra step of two then skips the low half, which would otherwise be read again as a lone
        // surrogate.
        append_utf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
        i += 2;
        continue;
      }
    }
    if (unit >= 0xD800 && unit < 0xE000) unit = 0xFFFD;
    append_utf8(unit, out);
  }
  return out;
}

std::string decode_mac_roman(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (const std::uint8_t byte : bytes) append_utf8(byte < 0x80 ? byte : kMacRomanHigh[byte - 0x80], out);
  return out;
}

// The language tag of a version-1 table's tag record: ASCII only, at most 30 characters.
Language language_tag(const Reader& table, std::size_t tag_records, std::size_t storage, std::uint16_t language) {
  const std::size_t tag_count_offset = tag_records;
  if (!table.has(tag_count_offset, 2)) return Language::None;
  // Language IDs from 0x8000 up index the tag records, which follow a two-byte count and take four
  // bytes each: 0x8001 is index 1, whose record starts 6 bytes after the count's offset. The
  // caller passes no smaller ID, or the subtraction would wrap.
  const std::size_t which = language - 0x8000u;
  if (which >= table.u16(tag_count_offset)) return Language::None;
  const std::size_t record = tag_count_offset + 2 + 4 * which;
  if (!table.has(record, 4)) return Language::None;
  const std::size_t length = table.u16(record);
  const std::size_t offset = storage + table.u16(record + 2);
  // The length is in bytes of UTF-16, so 30 characters are 60 bytes, and an odd length cannot be
  // whole units. A bad tag makes the language unknown; it does not discard the name record.
  if (!table.has(offset, length) || length % 2 != 0 || length / 2 > 30) return Language::None;
  std::string tag;
  for (std::size_t i = 0; i < length; i += 2) {
    if (table.bytes[offset + i] != 0 || table.bytes[offset + i + 1] >= 0x80) return Language::None;
    tag += static_cast<char>(table.bytes[offset + i + 1]);
  }
  if (tag == "en-US") return Language::EnglishUs;
  if (tag == "en") return Language::English;
  return Language::Other;
}

Language record_language(const Reader& table, std::uint16_t version, std::size_t tag_records, std::size_t storage,
                         std::uint16_t platform, std::uint16_t language) {
  // Tested before the platform, because in a version-1 table such an ID points to a tag whatever
  // the platform is. In a version-0 table it falls through to the platform's own numbering.
  if (version >= 1 && language >= 0x8000) return language_tag(table, tag_records, storage, language);
  if (platform == 1) {
    if (language == 0) return Language::English;
    // IDs outside the Macintosh language ranges count as no language, not as another one, which
    // matters because the ranking prefers a record with no language.
    return (language <= 94 || (language >= 128 && language <= 151)) ? Language::Other : Language::None;
  }
  if (platform == 3) {
    if (language == 0x0409) return Language::EnglishUs;
    // The binary search needs kWindowsLanguages to stay in ascending order; an entry added out of
    // place could make listed IDs look unknown and so raise their rank.
    return std::binary_search(kWindowsLanguages.begin(), kWindowsLanguages.end(), language) ? Language::Other
                                                                                         : Language::None;
  }
  return Language::None;
}

// The whole 12-byte record must lie inside the table; the string it points to is checked here. A
// string outside the table or in another encoding gives an empty name, which callers can tell from
// having no name at all.
std::string decode_record(const Reader& table, std::size_t record, std::size_t storage) {
  const std::uint16_t platform = table.u16(record);
  const std::uint16_t encoding = table.u16(record + 2);
  const std::size_t length = table.u16(record + 8);
  const std::size_t offset = storage + table.u16(record + 10);
  if (!table.has(offset, length)) return {};
  const auto bytes = table.bytes.subspan(offset, length);
  if (platform == 0 || (platform == 3 && (encoding == 0 || encoding == 1 || encoding == 10))) {
    return decode_utf16be(bytes);
  }
  if (platform == 1 && encoding == 0) return decode_mac_roman(bytes);
  return {};
}

}  // namespace

// Nothing means the header is cut short or no record has the wanted ID; an empty string means a
// record was chosen but its text could not be decoded or was empty.
std::optional<std::string> read_family_names_from_table(std::span<const std::uint8_t> bytes) {
  const Reader table{bytes};
  if (!table.has(0, 6)) return std::nullopt;
  const std::uint16_t version = table.u16(0);
  const std::size_t count = table.u16(2);
  const std::size_t storage = table.u16(4);
  const std::size_t records = 6;
  // Only the records that lie inside the table are looked at.
  const std::size_t present = std::min(count, (bytes.size() - records) / 12);
  // Uses the declared count, not the number present, since the tag records come after the full
  // declared array. In a truncated table this lands past the end, and language_tag then reports no
  // language.
  const std::size_t tag_records = records + 12 * count;

  bool has_typographic = false;
  for (std::size_t i = 0; i < present; ++i) {
    // The mere presence of ID 16 decides, even if its text later turns out not to decode; there is
    // no return to ID 1.
    if (table.u16(records + 12 * i + 6) == 16) has_typographic = true;
  }
  const std::uint16_t wanted = has_typographic ? 16 : 1;

  std::optional<std::size_t> winner;
  int winner_rank = -1;
  // Set until the first record of the wanted ID is met. That record is acceptable in any language,
  // so a table with only foreign names still yields one.
  bool first_of_pass = true;
  for (std::size_t i = 0; i < present; ++i) {
    const std::size_t record = records + 12 * i;
    if (table.u16(record + 6) != wanted) continue;
    const Language language =
        record_language(table, version, tag_records, storage, table.u16(record), table.u16(record + 4));
    const bool first = first_of_pass;
    first_of_pass = false;
    // Nothing can outrank en-US, so the search ends here, and the decoded text is returned even
    // when empty.
    if (language == Language::EnglishUs) return decode_record(table, record, storage);
    // Ranks are English 2, no language 1, first record in another language 0; later records in
    // other languages stay at -1 and cannot win. With German, French, then a Unicode-platform
    // record whose language is 0, the ranks are 0, -1 and 1, so the third is chosen.
    int rank = -1;
    if (language == Language::English) rank = 2;
    else if (language == Language::None) rank = 1;
    else if (first) rank = 0;
    // The strict comparison keeps the earliest record among equals.
    if (rank > winner_rank) {
      winner_rank = rank;
      winner = record;
    }
  }
  if (first_of_pass) return std::nullopt;
  if (!winner) return std::string{};
  return decode_record(table, *winner, storage);
}

std::optional<std::string> read_family_names(const LoadedFace& face) {
  if (face.data == nullptr) return std::nullopt;
  const HbFace hb_face = open_hb_face(face.data, face.index);
  const FaceTable name(hb_face.get(), "name");
  return read_family_names_from_table(name.bytes());
}

// The key is compared before the name, so a face with the chosen key is kept without its table
// being read again. Since the chosen family has a value here, a face without a name never equals
// it.
FaceList same_family_faces(const FaceList& faces, const LoadedFace& chosen) {
  const auto family = read_family_names(chosen);
  if (!family) return {chosen};
  const std::uint64_t key = face_key(chosen);
  FaceList out;
  for (const LoadedFace& face : faces) {
    if (face_key(face) == key || read_family_names(face) == family) out.push_back(face);
  }
  return out;
}

}  // namespace vesk_text
