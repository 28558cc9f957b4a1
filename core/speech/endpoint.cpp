/*
 * Settles which base URL requests go to, given an optional override from the environment.
 * text_or_default tidies the raw value, base_url_or_default accepts it or returns the fallback
 * with a reason, and base_url_refusal words that reason without the value. The service URL is
 * settled once and cached; the other functions work afresh on each call.
 */
#include "core/speech/endpoint.h"

#include <boost/url/parse.hpp>

#include <cstdlib>

#include <fmt/format.h>

#include "framework/base/utf8.h"
#include "framework/base/white_space.h"

namespace murmel {
namespace {

// Folds only A to Z, so the result does not depend on the process locale; other bytes must match
// exactly.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Judges the host as written and resolves nothing: a name other than "localhost" is refused even
// if it would resolve to 127.0.0.1.
bool is_loopback_host(const boost::urls::url_view& url) {
  switch (url.host_type()) {
    case boost::urls::host_type::ipv4:
      return url.host_ipv4_address().is_loopback();
    case boost::urls::host_type::ipv6:
      return url.host_ipv6_address().is_loopback();
    case boost::urls::host_type::name:
      return equals_ignoring_ascii_case(url.host(), "localhost");
    default:
      return false;
  }
}

}  // namespace

bool is_https_or_local_http(std::string_view url) {
  auto parsed = boost::urls::parse_absolute_uri(url);
  if (!parsed || !parsed->has_authority() || parsed->encoded_host().empty()) return false;
  if (equals_ignoring_ascii_case(parsed->scheme(), "https")) return true;
  return equals_ignoring_ascii_case(parsed->scheme(), "http") && is_loopback_host(*parsed);
}

BaseUrlChoice base_url_or_default(const char* value, std::string_view fallback) {
  std::string url = text_or_default(value, fallback);
  // Unset, blank and invalid UTF-8 values all arrive here as the fallback and are not reported as
  // refusals. The fallback itself is not checked against the URL rule.
  if (url == fallback) return BaseUrlChoice{std::move(url), BaseUrlRefusal::None};
  const auto refused = [&](BaseUrlRefusal why) { return BaseUrlChoice{std::string(fallback), why}; };
  // The parsed result is a view into url, so url must stay unchanged until the last use of parsed.
  auto parsed = boost::urls::parse_absolute_uri(url);
  // Has to come before the https test, which ignores user information and would accept an https
  // address carrying a password.
  if (parsed && parsed->has_userinfo()) return refused(BaseUrlRefusal::UserInfo);
  if (is_https_or_local_http(url)) return BaseUrlChoice{std::move(url), BaseUrlRefusal::None};
  // Reached only for a host that is not this computer, since loopback http was accepted above. An
  // address that does not parse falls through to NotAbsoluteHttps.
  if (parsed && equals_ignoring_ascii_case(parsed->scheme(), "http") && !parsed->encoded_host().empty()) {
    return refused(BaseUrlRefusal::PlainHttp);
  }
  return refused(BaseUrlRefusal::NotAbsoluteHttps);
}

BaseUrlChoice base_url_from_env(std::string_view name, std::string_view fallback) {
  // getenv needs a terminated string, which a string_view does not guarantee.
  const std::string key(name);
  return base_url_or_default(std::getenv(key.c_str()), fallback);
}

std::string base_url_refusal(std::string_view variable, BaseUrlRefusal why) {
  switch (why) {
    case BaseUrlRefusal::None:
      return {};
    case BaseUrlRefusal::PlainHttp:
      return fmt::format("{} ignored: plain http is allowed only to this computer", variable);
    case BaseUrlRefusal::NotAbsoluteHttps:
      return fmt::format("{} ignored: the address is not an absolute https URL", variable);
    case BaseUrlRefusal::UserInfo:
      return fmt::format("{} ignored: the address carries a user name or password", variable);
  }
  return {};
}

std::string text_or_default(const char* value, std::string_view fallback) {
  if (value == nullptr) return std::string(fallback);
  const std::string_view raw(value);
  // Checked before trimming, which has to decode the text to recognise Unicode white space.
  if (!vesk::is_valid_utf8(raw)) return std::string(fallback);
  std::string_view text = vesk::trim_white_space(raw);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  // A value of only slashes or white space ends up empty here and counts as unset.
  if (text.empty()) return std::string(fallback);
  return std::string(text);
}

std::string env_or_default(std::string_view name, std::string_view fallback) {
  const std::string key(name);
  return text_or_default(std::getenv(key.c_str()), fallback);
}

const BaseUrlChoice& api_base_url_choice() {
  // Later changes to the environment variable have no effect, so it must be set before the first
  // call.
  static const BaseUrlChoice choice = base_url_from_env(API_URL_VARIABLE, DEFAULT_API_BASE_URL);
  return choice;
}

// Gives the URL alone; a caller that wants to report a refused override needs api_base_url_choice.
const std::string& api_base_url() { return api_base_url_choice().url; }

}  // namespace murmel
