#pragma once
// How failures of the Secret Service's bus calls read as SecretStoreError values.
#include <gio/gio.h>

#include "framework/platform/secret_store.h"

namespace vesk_platform {

SecretStoreError failed(SecretOperation operation, SecretFailureCause::Kind cause);

// No owner of the service's name, and none that activation could start.
bool means_no_service(const GError* error);
// The item or its collection is locked (the service's IsLocked error).
bool means_locked(const GError* error);

// Locked; NoStore "NoSecretService" when the service is gone; a protocol fault is an unexpected
// reply; every other failure of a call (a time limit included) is the bus's.
SecretStoreError error_of(SecretOperation operation, const GError* error);

}  // namespace vesk_platform
