#pragma once
// An ICU 72 BreakIterator over UTF-8 bytes read in place through a UText, for the benches that
// put ICU's boundaries beside ours. Boundaries are byte offsets into the text.
#include <cstdint>
#include <expected>
#include <memory>
#include <string_view>
#include <vector>

#include <unicode/brkiter.h>
#include <unicode/utext.h>

namespace bench_common {

enum class IcuBreaks { Line, Character };

class IcuUtf8Breaks {
 public:
  // The text must outlive this: the UText reads its bytes, it does not copy them. The error is
  // ICU's name for the failure.
  static std::expected<IcuUtf8Breaks, const char*> open(std::string_view text, IcuBreaks kind) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, UTextCloser> utext(
        utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status));
    std::unique_ptr<icu::BreakIterator> it(
        kind == IcuBreaks::Line ? icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status)
                                : icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return std::unexpected(u_errorName(status));
    return IcuUtf8Breaks(std::move(utext), std::move(it));
  }

  // Back at the start of the text, as a caller starting a fresh pass would be.
  icu::BreakIterator& restart() {
    UErrorCode status = U_ZERO_ERROR;
    iterator_->setText(utext_.get(), status);
    return *iterator_;
  }

  // Every boundary, the way a caller collects them.
  std::vector<std::int32_t> boundaries() {
    icu::BreakIterator& it = restart();
    std::vector<std::int32_t> found;
    for (std::int32_t b = it.first(); b != icu::BreakIterator::DONE; b = it.next()) found.push_back(b);
    return found;
  }

 private:
  struct UTextCloser {
    void operator()(UText* text) const { utext_close(text); }
  };

  IcuUtf8Breaks(std::unique_ptr<UText, UTextCloser> utext, std::unique_ptr<icu::BreakIterator> iterator)
      : utext_(std::move(utext)), iterator_(std::move(iterator)) {}

  std::unique_ptr<UText, UTextCloser> utext_;
  std::unique_ptr<icu::BreakIterator> iterator_;
};

}  // namespace bench_common
