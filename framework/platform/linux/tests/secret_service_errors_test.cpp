/*
 * Checks how error_of turns a GError from libsecret or GDBus into a SecretStoreError. A table
 * pairs each GError, owned by its case, with the expected store error, and one loop passes them
 * through as failures of a Set. The last case is used once more as a failed Delete, to check the
 * sentence a user would read.
 */
#define SECRET_API_SUBJECT_TO_CHANGE
#include "framework/platform/linux/secret_service_errors.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <memory>
#include <vector>

namespace vesk_platform {
namespace {

using E = SecretStoreError;

// Frees with g_error_free, which must pair with GLib's error constructors; a plain delete would
// not match their allocation.
struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

// What a failed call reports as, for each kind of failure the bus and libsecret hand back.
TEST(SecretServiceErrors, CallFailuresAsStoreErrors) {
  const E locked{E::Locked{}};
  const E no_service{E::NoStore{SecretStoreReason::NoSecretService}};
  struct Case {
    Error error;
    E expected;
  };
  // Filled by push_back because a Case is move-only through its unique_ptr, and an initializer
  // list would have to copy it.
  std::vector<Case> cases;
  // One error is built from the D-Bus error name, the next from libsecret's own code; both must
  // come out as Locked.
  cases.push_back({Error(g_dbus_error_new_for_dbus_error("org.freedesktop.Secret.Error.IsLocked", "locked")), locked});
  cases.push_back({Error(g_error_new_literal(SECRET_ERROR, SECRET_ERROR_IS_LOCKED, "locked")), locked});
  cases.push_back({Error(g_error_new_literal(G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN, "gone")), no_service});
  cases.push_back({Error(g_error_new_literal(G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER, "gone")), no_service});
  cases.push_back({Error(g_error_new_literal(G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_CHILD_EXITED, "died")), no_service});
  cases.push_back({Error(g_error_new_literal(SECRET_ERROR, SECRET_ERROR_PROTOCOL, "odd reply")),
                   E{E::Failed{SecretOperation::Set, SecretFailureCause{SecretFailureCause::UnexpectedReply{}}}}});
  cases.push_back({Error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "time limit")),
                   E{E::Failed{SecretOperation::Set, SecretFailureCause{SecretFailureCause::Bus{}}}}});
  cases.push_back({Error(g_error_new_literal(G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY, "no reply")),
                   E{E::Failed{SecretOperation::Set, SecretFailureCause{SecretFailureCause::Bus{}}}}});
  // Must stay last: the message check after the loop takes cases.back() and expects a Bus cause.
  cases.push_back({Error(g_dbus_error_new_for_dbus_error("org.freedesktop.Secret.Error.NoSuchObject", "x")),
                   E{E::Failed{SecretOperation::Set, SecretFailureCause{SecretFailureCause::Bus{}}}}});
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(SecretOperation::Set, c.error.get()), c.expected) << c.error->message;
  }
  EXPECT_EQ(to_string(error_of(SecretOperation::Delete, cases.back().error.get())),
            "the secret store failed to Delete the secret: a D-Bus call failed");
}

}  // namespace
}  // namespace vesk_platform
