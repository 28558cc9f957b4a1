#pragma once
// The label that names one built engine, and the dictation header of its utterances.
#include <cstdint>
#include <string>
#include <string_view>

namespace murmel {

// Nanoseconds since the Unix epoch as a 128-bit number in lower-case hexadecimal without leading
// zeros, directly followed by the process id in lower-case hexadecimal.
std::string engine_label(unsigned __int128 unix_nanos, std::uint32_t pid);
// The label of an engine built now by this process.
std::string fresh_engine_label();

// The label, "-" and the utterance id in decimal.
std::string dictation_header(std::string_view label, std::int64_t id);

}  // namespace murmel
