#include "core/spelling/chinese_script.h"

#include <SimpleConverter.hpp>

#include <exception>
#include <utility>

namespace murmel {

namespace {

int slot_index(ChineseVariant variant) {
  switch (variant) {
    case ChineseVariant::Hk: return 0;
    case ChineseVariant::Tw: return 1;
    case ChineseVariant::Cn: return 2;
    case ChineseVariant::None: break;
  }
  return -1;
}

}  // namespace

OpenccChineseConverter::OpenccChineseConverter()
    : configs_{std::string(config_name(ChineseVariant::Hk)), std::string(config_name(ChineseVariant::Tw)),
               std::string(config_name(ChineseVariant::Cn))},
      ascii_stays_(true) {}

OpenccChineseConverter::OpenccChineseConverter(std::array<std::string, 3> configs)
    : configs_(std::move(configs)), ascii_stays_(false) {}
OpenccChineseConverter::~OpenccChineseConverter() = default;

std::string_view OpenccChineseConverter::config_name(ChineseVariant variant) {
  switch (variant) {
    case ChineseVariant::Hk: return "s2hk.json";
    case ChineseVariant::Tw: return "s2tw.json";
    case ChineseVariant::Cn: return "t2s.json";
    case ChineseVariant::None: break;
  }
  return {};
}

const opencc::SimpleConverter* OpenccChineseConverter::converter_for(ChineseVariant variant) const {
  const int index = slot_index(variant);
  if (index < 0) return nullptr;
  Slot& slot = slots_[static_cast<std::size_t>(index)];
  std::call_once(slot.once, [&] {
    try {
      slot.converter = std::make_unique<opencc::SimpleConverter>(configs_[static_cast<std::size_t>(index)]);
    } catch (const std::exception&) {
      // Missing or broken dictionaries: remembered, so later texts are not held up by retries.
      slot.converter = nullptr;
    }
    slot.built.store(true, std::memory_order_release);
  });
  return slot.converter.get();
}

bool OpenccChineseConverter::is_built(ChineseVariant variant) const {
  const int index = slot_index(variant);
  if (index < 0) return false;
  return slots_[static_cast<std::size_t>(index)].built.load(std::memory_order_acquire);
}

std::string OpenccChineseConverter::convert(std::string_view text, ChineseVariant variant) const {
  const opencc::SimpleConverter* converter = converter_for(variant);
  if (converter == nullptr) return std::string(text);
  try {
    if (!ascii_stays_) return converter->Convert(text.data(), text.size());
    // No key or value of the pinned dictionaries holds an ASCII byte, so an ASCII character is
    // a segment of its own that every step leaves as it is, and no segment runs across one:
    // converting the runs between ASCII characters one by one gives the bytes that converting
    // the whole text gives, without walking the dictionaries over English words and spaces.
    std::string out;
    out.reserve(text.size());
    const auto is_ascii = [](char b) { return static_cast<unsigned char>(b) < 0x80; };
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = at;
      while (end < text.size() && is_ascii(text[end])) ++end;
      out.append(text.substr(at, end - at));
      at = end;
      while (end < text.size() && !is_ascii(text[end])) ++end;
      if (end > at) out += converter->Convert(text.data() + at, end - at);
      at = end;
    }
    return out;
  } catch (const std::exception&) {
    return std::string(text);
  }
}

const OpenccChineseConverter& shared_chinese_converter() {
  static const OpenccChineseConverter converter;
  return converter;
}

}  // namespace murmel
