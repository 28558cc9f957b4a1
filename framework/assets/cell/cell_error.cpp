/*
 * Turns a CellError into its two texts by visiting the stored variant: message() gives a sentence
 * for display, debug() the variant's name with its fields. Both visitors list one lambda per
 * alternative and have no catch-all, so an alternative added to Kind does not compile until both
 * functions handle it.
 */
#include "framework/assets/cell/cell_error.h"

#include "framework/base/overloaded.h"
#include "framework/text/quoted_text.h"

namespace vesk_assets::cell {

// The alternatives that carry a message have it appended as it stands, without quotes or escaping.
std::string CellError::message() const {
  return std::visit(
      vesk::Overloaded{
          [](const Truncated& e) {
            return fmt::format(
                "cell file is {} bytes, shorter than the {}-byte frame; the download is incomplete, fetch it again",
                e.len, e.min);
          },
          [](const BadMagic&) {
            // Spelled as std::string because std::visit needs the same return type from every
            // lambda; a bare literal would give a const char pointer where the others return
            // strings.
            return std::string("cell file does not start with the VCEL magic; it is not a .vcell file");
          },
          [](const UnsupportedFormat& e) {
            return fmt::format(
                "cell file is format {}, this build reads format {}; rebake the cells with this engine version",
                e.found, e.supported);
          },
          [](const Checksum&) {
            return std::string("cell file checksum does not match its bytes; the file is corrupt, fetch it again");
          },
          [](const Decode& e) { return fmt::format("cell file content is malformed: {}", e.message); },
          [](const Encode& e) { return fmt::format("cell content could not be encoded: {}", e.message); },
          [](const Stale& e) {
            return fmt::format(
                "cell was made by another generator, grid or seed ({}: expected {}, found {}); rebake it or mount "
                "the generator below the pack",
                e.field, e.expected, e.found);
          },
          [](const Generate& e) { return fmt::format("cell generator failed: {}", e.message); },
          [](const Invalid& e) { return fmt::format("cell content is invalid: {}", e.message); },
      },
      kind_);
}

// Numeric fields are printed bare and text fields go through quoted_text. Stale holds its two
// values as text already, so even a number appears quoted there: a generator version mismatch
// shows expected: "3", found: "2".
std::string CellError::debug() const {
  using vesk_text::quoted_text;
  return std::visit(
      vesk::Overloaded{
          [](const Truncated& e) { return fmt::format("Truncated {{ len: {}, min: {} }}", e.len, e.min); },
          [](const BadMagic&) { return std::string("BadMagic"); },
          [](const UnsupportedFormat& e) {
            return fmt::format("UnsupportedFormat {{ found: {}, supported: {} }}", e.found, e.supported);
          },
          [](const Checksum&) { return std::string("Checksum"); },
          [](const Decode& e) { return fmt::format("Decode {{ message: {} }}", quoted_text(e.message)); },
          [](const Encode& e) { return fmt::format("Encode {{ message: {} }}", quoted_text(e.message)); },
          [](const Stale& e) {
            return fmt::format("Stale {{ field: {}, expected: {}, found: {} }}", quoted_text(e.field),
                               quoted_text(e.expected), quoted_text(e.found));
          },
          [](const Generate& e) { return fmt::format("Generate {{ message: {} }}", quoted_text(e.message)); },
          [](const Invalid& e) { return fmt::format("Invalid {{ message: {} }}", quoted_text(e.message)); },
      },
      kind_);
}

}  // namespace vesk_assets::cell
