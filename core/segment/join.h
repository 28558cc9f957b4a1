#pragma once
// Puts the transcribed texts of an utterance's segments back together into one transcript.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace murmel {

// `texts` in segment order (a missing text counts as empty); `pauses_ms[i]` is the pause at the
// cut after segment i. A sentence end followed by a pause shorter than `sentence_pause_ms`
// becomes a comma, and the capital after it is lowered ("Hello." + "World" -> "Hello, world").
// Texts are separated by one space, except next to Chinese, Japanese or Korean text.
std::string join_segment_texts(std::span<const std::optional<std::string>> texts,
                               std::span<const std::uint64_t> pauses_ms, std::uint32_t sentence_pause_ms);
std::string join_segment_texts(std::span<const std::string> texts, std::span<const std::uint64_t> pauses_ms,
                               std::uint32_t sentence_pause_ms);

// Each text trimmed of white space; empty ones skipped; one blank between two kept texts, except
// after a CJK character or one of "，", "。", "！", "？", "、", or before a CJK character.
std::string join_spaced(std::span<const std::string> texts);

}  // namespace murmel
