/*
 * Sorts the GLib errors of Secret Service calls into the store's own error values, testing for a
 * locked item first, then a missing service, then a protocol fault, and calling whatever is left a
 * bus failure.
 */
#define SECRET_API_SUBJECT_TO_CHANGE
#include "framework/platform/linux/secret_service_errors.h"

#include <libsecret/secret.h>

#include <string_view>

namespace vesk_platform {

SecretStoreError failed(SecretOperation operation, SecretFailureCause::Kind cause) {
  return SecretStoreError{SecretStoreError::Failed{operation, SecretFailureCause{cause}}};
}

bool means_no_service(const GError* error) {
  return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_EXEC_FAILED) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_CHILD_EXITED) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_FAILED);
}

bool means_locked(const GError* error) {
  if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) return true;
  // An error that GLib has no registered code for is told apart by its D-Bus name, which comes as
  // an allocated string and is freed only after the comparison.
  gchar* remote = g_dbus_error_get_remote_error(error);
  const bool locked = remote != nullptr && std::string_view(remote) == "org.freedesktop.Secret.Error.IsLocked";
  g_free(remote);
  return locked;
}

SecretStoreError error_of(SecretOperation operation, const GError* error) {
  if (means_locked(error)) return SecretStoreError{SecretStoreError::Locked{}};
  if (means_no_service(error)) return SecretStoreError{SecretStoreError::NoStore{SecretStoreReason::NoSecretService}};
  if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_PROTOCOL)) {
    return failed(operation, SecretFailureCause::UnexpectedReply{});
  }
  // A cancelled or timed-out call ends here, as it matches none of the tests above.
  return failed(operation, SecretFailureCause::Bus{});
}

}  // namespace vesk_platform
