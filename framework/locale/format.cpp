/*
 * Renders a parsed message to text for one locale and one set of arguments. When the body is a
 * match, each selector's value becomes a ranked list of texts, and the variant whose keys rank
 * best supplies the pattern; a plain body is its own pattern. The pattern's parts are then
 * appended in order, with each placeholder resolved through the message's declarations to an
 * argument and, where one is annotated, a function.
 */
#include "framework/locale/format.h"

#include <optional>
#include <vector>

#include "framework/base/white_space.h"
#include "framework/locale/number_text.h"
#include "framework/locale/plural.h"

namespace vesk_locale {
namespace {

constexpr std::string_view first_strong_isolate = "\u2068";
constexpr std::string_view pop_directional_isolate = "\u2069";

bool is_right_to_left(std::string_view locale) {
  const std::string_view lang = primary_subtag(locale);
  return lang == "ar" || lang == "he" || lang == "fa" || lang == "ur";
}

// minimumFractionDigits / maximumFractionDigits: an optional `+` and 1 to 255 in ASCII digits;
// anything else counts as not given.
std::optional<unsigned> digit_option(const Mf2Annotation& annotation, std::string_view name) {
  const auto found = annotation.options.find(std::string(name));
  if (found == annotation.options.end()) return std::nullopt;
  std::string_view text = found->second;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so `value` is at most 255 before the next multiplication and never
    // passes 2559; a long run of digits cannot overflow it.
    if (value > 255) return std::nullopt;
  }
  return value;
}

// Grouping stays on unless the option is exactly "never".
bool grouping_on(const Mf2Annotation& annotation) {
  const auto found = annotation.options.find("useGrouping");
  return found == annotation.options.end() || found->second != "never";
}

std::string default_text(const ArgValue& value) {
  if (const auto* text = std::get_if<TextValue>(&value)) return text->text;
  if (const auto* integer = std::get_if<IntegerValue>(&value)) return integer_text(integer->value, true);
  const auto& number = std::get<NumberValue>(value);
  return number_text(number.value, number.fraction_digits, true);
}

// A value through a function; a text value is shown unchanged whatever the function.
std::string function_text(const ArgValue& value, const Mf2Annotation& annotation) {
  if (std::holds_alternative<TextValue>(value)) return std::get<TextValue>(value).text;
  const auto* integer = std::get_if<IntegerValue>(&value);
  const auto* number = std::get_if<NumberValue>(&value);
  const bool grouping = grouping_on(annotation);
  if (annotation.function == "integer") {
    return integer_text(integer ? integer->value : integer_part(number->value), grouping);
  }
  if (annotation.function == "number") {
    const auto minimum = digit_option(annotation, "minimumFractionDigits");
    if (integer) {
      // A whole number has no fraction to cut, so only the minimum matters here: 5 with a minimum
      // of 2 is written with two fraction digits.
      if (minimum) return number_text(static_cast<double>(integer->value), *minimum, grouping);
      return integer_text(integer->value, grouping);
    }
    const auto maximum = digit_option(annotation, "maximumFractionDigits");
    // The first one given wins: the maximum, then the minimum, then the digits the argument
    // carries. With a minimum of 2 and no maximum, a value carrying one fraction digit is written
    // with two.
    return number_text(number->value, maximum.value_or(minimum.value_or(number->fraction_digits)), grouping);
  }
  if (annotation.function == "currency") {
    // Amounts take two fraction digits and grouping whatever the annotation's other options say.
    const double amount = integer ? static_cast<double>(integer->value) : number->value;
    const auto code = annotation.options.find("currency");
    const std::string text =
        (code == annotation.options.end() ? std::string() : code->second) + " " + number_text(amount, 2, true);
    // Without a currency code the text is the number alone; the number ends in a digit, so only
    // the front can carry white space.
    return std::string(vesk::trim_white_space(text));
  }
  return default_text(value);
}

class Formatter {
 public:
  Formatter(const Mf2Message& message, std::string_view locale, std::span<const MessageArg> args)
      : message_(message), locale_(locale), args_(args), isolate_(is_right_to_left(locale)) {}

  std::string run() {
    std::string out;
    if (const auto* pattern = std::get_if<Mf2Pattern>(&message_.body)) {
      append_pattern(out, *pattern);
    } else if (const Mf2Variant* chosen = choose(std::get<Mf2Match>(message_.body))) {
      append_pattern(out, chosen->pattern);
    }
    return out;
  }

 private:
  const Mf2Declaration* declaration_of(const std::string& variable) const {
    const auto found = message_.declarations.find(variable);
    return found == message_.declarations.end() ? nullptr : &found->second;
  }

  // A declared variable is looked up under its declaration's source, one step deep: if n is
  // declared from count, "n" finds the argument named count. The first argument with that name
  // wins.
  const ArgValue* argument(const std::string& variable) const {
    const Mf2Declaration* declaration = declaration_of(variable);
    const std::string& name = declaration ? declaration->source : variable;
    for (const auto& arg : args_) {
      if (arg.name == name) return &arg.value;
    }
    return nullptr;
  }

  void append_placeholder(std::string& out, const Mf2Placeholder& placeholder) const {
    const Mf2Annotation* annotation = placeholder.annotation ? &*placeholder.annotation : nullptr;
    // An annotation on the placeholder itself overrides the one on the variable's declaration;
    // with neither, the value takes its default text.
    if (!annotation) {
      const Mf2Declaration* declaration = declaration_of(placeholder.variable);
      if (declaration && declaration->annotation) annotation = &*declaration->annotation;
    }
    const ArgValue* value = argument(placeholder.variable);
    // In a right-to-left locale each placeholder is isolated, even a missing one, so that a Latin
    // name, say, does not reorder the text around it. The closing mark below depends on the same
    // flag, which keeps the pair balanced.
    if (isolate_) out += first_strong_isolate;
    if (!value) {
      out += "{$";
      out += placeholder.variable;
      out += "}";
    } else if (annotation) {
      out += function_text(*value, *annotation);
    } else {
      out += default_text(*value);
    }
    if (isolate_) out += pop_directional_isolate;
  }

  void append_pattern(std::string& out, const Mf2Pattern& pattern) const {
    for (const auto& part : pattern) {
      if (const auto* text = std::get_if<Mf2Text>(&part)) {
        out += text->text;
      } else {
        append_placeholder(out, std::get<Mf2Placeholder>(part));
      }
    }
  }

  // What a selector's value can match, best first: the exact value, then its plural category.
  std::vector<std::string> candidates(const std::string& selector) const {
    const ArgValue* value = argument(selector);
    if (!value) return {};
    const Mf2Declaration* declaration = declaration_of(selector);
    const Mf2Annotation* annotation =
        declaration && declaration->annotation ? &*declaration->annotation : nullptr;
    if (!annotation || annotation->function == "string") return {default_text(*value)};
    // Text under a function other than "string" yields no candidates, just like a missing
    // argument, so only a catch-all key can match this selector.
    if (std::holds_alternative<TextValue>(*value)) return {};

    std::vector<std::string> list;
    std::int64_t n = 0;
    if (const auto* integer = std::get_if<IntegerValue>(value)) {
      // Written without grouping, so that a variant key 1000 matches the value 1000.
      list.push_back(integer_text(integer->value, false));
      n = integer->value;
    } else {
      const auto& number = std::get<NumberValue>(*value);
      list.push_back(exact_number_text(number.value, number.fraction_digits));
      n = integer_part(number.value);
    }
    const auto select = annotation->options.find("select");
    const std::string_view kind = select == annotation->options.end() ? "plural" : std::string_view(select->second);
    if (kind == "exact") return list;
    // Without a "select" option, or with a value other than "exact" and "ordinal", the cardinal
    // category is used.
    const PluralCategory category = kind == "ordinal" ? ordinal_category(locale_, n) : cardinal_category(locale_, n);
    list.emplace_back(plural_keyword(category));
    return list;
  }

  // The variant whose scores, selector by selector, are smallest; the earlier one on a tie.
  const Mf2Variant* choose(const Mf2Match& match) const {
    std::vector<std::vector<std::string>> lists;
    lists.reserve(match.selectors.size());
    for (const auto& selector : match.selectors) lists.push_back(candidates(selector));

    const Mf2Variant* best = nullptr;
    std::vector<std::size_t> best_scores;
    std::vector<std::size_t> scores;
    for (const auto& variant : match.variants) {
      scores.clear();
      bool rejected = false;
      for (std::size_t k = 0; k < variant.keys.size() && k < lists.size() && !rejected; ++k) {
        const auto& list = lists[k];
        const auto& key = variant.keys[k];
        if (key.is_catch_all()) {
          // One past the last index, so a catch-all ranks behind every literal match. For the
          // value 1 in English the list is "1", "one": the key 1 scores 0, one scores 1 and the
          // catch-all 2.
          scores.push_back(list.size());
          continue;
        }
        std::size_t index = 0;
        while (index < list.size() && list[index] != *key.literal) ++index;
        if (index == list.size()) rejected = true;
        scores.push_back(index);
      }
      if (rejected) continue;
      // Vectors compare element by element, so an earlier selector outweighs all later ones:
      // scores {0, 2} beat {1, 0}. If every variant was rejected, `best` stays null and run()
      // returns empty text.
      if (!best || scores < best_scores) {
        best = &variant;
        best_scores = scores;
      }
    }
    return best;
  }

  // The message, the locale and the arguments are borrowed and must outlive the Formatter;
  // format_mf2 uses it within a single expression.
  const Mf2Message& message_;
  std::string_view locale_;
  std::span<const MessageArg> args_;
  bool isolate_;
};

}  // namespace

std::string format_mf2(const Mf2Message& message, std::string_view locale, std::span<const MessageArg> args) {
  return Formatter(message, locale, args).run();
}

}  // namespace vesk_locale
