#pragma once
// The name of one item of the application's in the OS secret store.
#include <string_view>

#include "framework/platform/secret_store.h"

namespace murmel_app {

// Every item of the application's lives under this service.
inline constexpr std::string_view SECRET_SERVICE = "ai.murmel.app";

// Service, account and whether the item follows the user to other devices.
using SecretItemName = vesk_platform::SecretKey;

// The item for `account` under SECRET_SERVICE, kept on this device only. The names the program
// passes are fixed texts, so one that fails the store's name check is a programming error: the
// program stops with "a valid, fixed service and account: " and the check's debug form.
SecretItemName keychain_item(std::string_view account);

}  // namespace murmel_app
