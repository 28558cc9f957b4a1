#pragma once
// The secrets at the service thread's start: the refresh token read back from the OS store, and
// the items that earlier versions kept there removed.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/secrets/key_store.h"
#include "framework/platform/secret_store.h"

namespace murmel_app {

// Items earlier versions stored and nothing reads any more, deleted at every start in this order.
inline constexpr std::array<std::string_view, 4> FORMER_SECRET_ITEMS = {"SONIOX_API_KEY", "OPENAI_API_KEY",
                                                                         "DASHSCOPE_API_KEY", "ORBENT_API_KEY"};

using SecretsLog = std::function<void(std::string_view line)>;

// Reads "MURMEL_REFRESH_TOKEN" from `store`: a UTF-8 text that is not blank once trimmed becomes
// AccountRefresh; the bytes read are wiped. A store that says there is none is dropped ("secrets:
// no OS credential store (<reason>); keys last for this session") and nothing more is asked of it;
// another failure is logged as "secrets: reading AccountRefresh failed: <error>". A store that
// holds no usable token says so with no_stored_sign_in_line(). With the store
// still there, the former items are deleted one by one, each failure logged as "secrets: deleting
// <item> failed: <error>".
// "secrets: no stored sign-in (service "ai.murmel.app", account "MURMEL_REFRESH_TOKEN")": the
// item a sign-in is kept in, named so a user can check it with the keyring's own tools.
std::string no_stored_sign_in_line();

KeyStore load_secrets(std::unique_ptr<vesk_platform::SecretStore> store, const SecretsLog& log);

}  // namespace murmel_app
