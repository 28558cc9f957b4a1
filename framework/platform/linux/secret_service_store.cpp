#define SECRET_API_SUBJECT_TO_CHANGE
#include "framework/platform/linux/secret_service_store.h"

#include <libsecret/secret.h>

#include <string_view>
#include <vector>

#include "framework/platform/linux/secret_service_errors.h"
#include "framework/platform/linux/session_bus.h"

namespace vesk_platform {

namespace {

constexpr const char* kSchemaName = "vesk.platform.Secret";

const SecretSchema* schema() {
  static const SecretSchema s = {kSchemaName,
                                 SECRET_SCHEMA_NONE,
                                 {
                                     {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                     {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                     {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                 },
                                 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

// `synchronizable` means nothing to the Secret Service: it names no attribute.
Attributes attributes_of(const SecretKey& key) {
  GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  g_hash_table_insert(table, g_strdup("service"), g_strndup(key.service.data(), key.service.size()));
  g_hash_table_insert(table, g_strdup("account"), g_strndup(key.account.data(), key.account.size()));
  return Attributes(table);
}

}  // namespace

struct SecretServiceStore::Connection {
  GObjectPtr<GDBusConnection> bus;
  GObjectPtr<SecretService> service;
  // The name libsecret talks to (org.freedesktop.secrets unless the environment names another);
  // our own calls go to the same one.
  const char* name() const { return g_dbus_proxy_get_name(G_DBUS_PROXY(service.get())); }
};

namespace {

using ConnectionPtr = std::shared_ptr<SecretServiceStore::Connection>;

// A prompt other than "/" means the service wants the user to confirm or unlock. It is dismissed
// unseen (a prompt shows only once its Prompt method is called), and the answer is Locked.
bool dismiss_prompt(const ConnectionPtr& c, const char* prompt, std::chrono::milliseconds limit) {
  if (prompt == nullptr || std::string_view(prompt) == "/") return false;
  CallLimit call(limit);
  GVariant* reply = g_dbus_connection_call_sync(c->bus.get(), c->name(), prompt, "org.freedesktop.Secret.Prompt",
                                                "Dismiss", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                static_cast<int>(limit.count()), call.get(), nullptr);
  if (reply != nullptr) g_variant_unref(reply);
  return true;
}

using Found = SecretServiceStore::Found;

// The item paths matching `key`, split into unlocked and locked ones; searching never prompts.
std::expected<Found, SecretStoreError> search(const ConnectionPtr& c, const SecretKey& key, SecretOperation operation,
                                              std::chrono::milliseconds limit) {
  CallLimit call(limit);
  Attributes attributes = attributes_of(key);
  gchar** unlocked = nullptr;
  gchar** locked = nullptr;
  GError* raw = nullptr;
  const gboolean ok = secret_service_search_for_dbus_paths_sync(c->service.get(), schema(), attributes.get(),
                                                                call.get(), &unlocked, &locked, &raw);
  GErrorPtr error(raw);
  Found found;
  for (gchar** p = unlocked; p != nullptr && *p != nullptr; ++p) found.unlocked.emplace_back(*p);
  for (gchar** p = locked; p != nullptr && *p != nullptr; ++p) found.locked.emplace_back(*p);
  g_strfreev(unlocked);
  g_strfreev(locked);
  if (!ok) return std::unexpected(error_of(operation, error.get()));
  return found;
}

}  // namespace

SecretServiceStore::SecretServiceStore(SecretServiceOptions options) : options_(std::move(options)) {}

SecretServiceStore::~SecretServiceStore() = default;

std::expected<std::shared_ptr<SecretServiceStore::Connection>, SecretStoreError> SecretServiceStore::connection(SecretOperation operation) {
  std::lock_guard lock(mutex_);
  if (connection_) return connection_;
  const SecretStoreError no_service{SecretStoreError::NoStore{SecretStoreReason::NoSecretService}};
  CallLimit call(options_.call_limit);
  GError* raw = nullptr;
  // libsecret talks over GLib's shared session bus; we hold it too for the calls libsecret has no
  // prompt-free form of. GLib keeps no failed connection, so a bus that appears later is found.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, call.get(), &raw);
  if (bus == nullptr) {
    g_clear_error(&raw);
    return std::unexpected(no_service);
  }
  GObjectPtr<GDBusConnection> bus_ref(bus);
  // GLib hands out its shared connection until the last holder lets go, also after the bus has
  // gone away: a closed one means the session bus is gone.
  if (g_dbus_connection_is_closed(bus)) return std::unexpected(no_service);
  // A session bus that goes away must end our calls, never the process (GLib's default for the
  // shared connection).
  g_dbus_connection_set_exit_on_close(bus, FALSE);

  // Opening the session is the first call to the service: no owner of its name, and none to
  // activate, is "no Secret Service".
  SecretService* service =
      secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, call.get(), &raw);
  GErrorPtr error(raw);
  if (service == nullptr) {
    if (error && (means_no_service(error.get()) || g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
                  g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CLOSED))) {
      return std::unexpected(no_service);
    }
    return std::unexpected(failed(operation, SecretFailureCause::Bus{}));
  }
  g_dbus_proxy_set_default_timeout(G_DBUS_PROXY(service), static_cast<int>(options_.call_limit.count()));
  connection_ = std::make_shared<Connection>(Connection{std::move(bus_ref), GObjectPtr<SecretService>(service)});
  return connection_;
}

std::expected<SecretServiceStore::Found, SecretStoreError> SecretServiceStore::find_unlocked(
    const std::shared_ptr<Connection>& c, const SecretKey& key, SecretOperation operation) {
  auto found = search(c, key, operation, options_.call_limit);
  if (!found) {
    forget(c);
    return std::unexpected(found.error());
  }
  // Items only in locked collections exist but cannot be read or removed without the user.
  if (found->unlocked.empty() && !found->locked.empty()) {
    return std::unexpected(SecretStoreError{SecretStoreError::Locked{}});
  }
  return found;
}

void SecretServiceStore::forget(const std::shared_ptr<Connection>& broken) {
  std::lock_guard lock(mutex_);
  if (connection_ == broken) connection_.reset();
}

SecretLoad SecretServiceStore::load_secret(const SecretKey& key) {
  using Result = std::expected<std::optional<SecretBytes>, SecretStoreError>;
  auto fail = [](SecretStoreError e) { return SecretLoad(Result(std::unexpected(std::move(e)))); };
  if (auto valid = validate_secret_names(key); !valid) return fail(valid.error());
  auto c = connection(SecretOperation::Get);
  if (!c) return fail(c.error());
  auto found = find_unlocked(*c, key, SecretOperation::Get);
  if (!found) return fail(found.error());
  if (found->unlocked.empty()) return SecretLoad(Result(std::nullopt));
  CallLimit call(options_.call_limit);
  GError* raw = nullptr;
  SecretValue* value = secret_service_get_secret_for_dbus_path_sync((*c)->service.get(), found->unlocked.front().c_str(),
                                                                    call.get(), &raw);
  GErrorPtr error(raw);
  if (value == nullptr) {
    if (error) {
      forget(*c);
      return fail(error_of(SecretOperation::Get, error.get()));
    }
    return fail(failed(SecretOperation::Get, SecretFailureCause::UnexpectedReply{}));
  }
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  // libsecret keeps its copy in memory it wipes when the value is released.
  SecretBytes secret(std::string_view(bytes, length));
  secret_value_unref(value);
  return SecretLoad(Result(std::move(secret)));
}

SecretStoreResult SecretServiceStore::store_secret(const SecretKey& key, std::string_view secret) {
  using Result = std::expected<void, SecretStoreError>;
  auto fail = [](SecretStoreError e) { return SecretStoreResult(Result(std::unexpected(std::move(e)))); };
  if (auto valid = check_secret_to_store(key, secret); !valid) return fail(valid.error());
  auto c = connection(SecretOperation::Set);
  if (!c) return fail(c.error());

  std::string collection;
  {
    CallLimit call(options_.call_limit);
    GError* raw = nullptr;
    gchar* path = secret_service_read_alias_dbus_path_sync((*c)->service.get(), "default", call.get(), &raw);
    GErrorPtr error(raw);
    if (error) {
      forget(*c);
      return fail(error_of(SecretOperation::Set, error.get()));
    }
    if (path == nullptr) return fail(failed(SecretOperation::Set, SecretFailureCause::UnexpectedReply{}));
    collection = path;
    g_free(path);
  }

  SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "application/octet-stream");
  GVariant* encoded = secret_service_encode_dbus_secret((*c)->service.get(), value);
  secret_value_unref(value);
  if (encoded == nullptr) return fail(failed(SecretOperation::Set, SecretFailureCause::UnexpectedReply{}));

  GVariantBuilder attributes;
  g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
  g_variant_builder_add(&attributes, "{ss}", "xdg:schema", kSchemaName);
  g_variant_builder_add(&attributes, "{ss}", "service", key.service.c_str());
  g_variant_builder_add(&attributes, "{ss}", "account", key.account.c_str());
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  const std::string label = key.account + " (" + key.service + ")";
  g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Item.Label", g_variant_new_string(label.c_str()));
  g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Item.Attributes",
                        g_variant_builder_end(&attributes));

  // CreateItem with replace set: an item with the same attributes is updated in place.
  CallLimit call(options_.call_limit);
  GError* raw = nullptr;
  GVariantPtr reply(g_dbus_connection_call_sync(
      (*c)->bus.get(), (*c)->name(), collection.c_str(), "org.freedesktop.Secret.Collection", "CreateItem",
      g_variant_new("(@a{sv}@(oayays)b)", g_variant_builder_end(&properties), encoded, TRUE),
      G_VARIANT_TYPE("(oo)"), G_DBUS_CALL_FLAGS_NONE, static_cast<int>(options_.call_limit.count()), call.get(), &raw));
  GErrorPtr error(raw);
  if (!reply) {
    if (!means_locked(error.get())) forget(*c);
    return fail(error_of(SecretOperation::Set, error.get()));
  }
  const gchar* item = nullptr;
  const gchar* prompt = nullptr;
  g_variant_get(reply.get(), "(&o&o)", &item, &prompt);
  if (dismiss_prompt(*c, prompt, options_.call_limit)) return fail(SecretStoreError{SecretStoreError::Locked{}});
  return SecretStoreResult(Result());
}

SecretDelete SecretServiceStore::delete_secret(const SecretKey& key) {
  using Result = std::expected<bool, SecretStoreError>;
  auto fail = [](SecretStoreError e) { return SecretDelete(Result(std::unexpected(std::move(e)))); };
  if (auto valid = validate_secret_names(key); !valid) return fail(valid.error());
  auto c = connection(SecretOperation::Delete);
  if (!c) return fail(c.error());
  auto found = find_unlocked(*c, key, SecretOperation::Delete);
  if (!found) return fail(found.error());
  if (found->unlocked.empty()) return SecretDelete(Result(false));
  for (const auto& path : found->unlocked) {
    CallLimit call(options_.call_limit);
    GError* raw = nullptr;
    GVariantPtr reply(g_dbus_connection_call_sync((*c)->bus.get(), (*c)->name(), path.c_str(),
                                                  "org.freedesktop.Secret.Item", "Delete", nullptr,
                                                  G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE,
                                                  static_cast<int>(options_.call_limit.count()), call.get(), &raw));
    GErrorPtr error(raw);
    if (!reply) {
      if (!means_locked(error.get())) forget(*c);
      return fail(error_of(SecretOperation::Delete, error.get()));
    }
    const gchar* prompt = nullptr;
    g_variant_get(reply.get(), "(&o)", &prompt);
    if (dismiss_prompt(*c, prompt, options_.call_limit)) return fail(SecretStoreError{SecretStoreError::Locked{}});
  }
  return SecretDelete(Result(true));
}

}  // namespace vesk_platform
