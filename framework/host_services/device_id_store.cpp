/*
 * Reads the installation's device id from one or two small files and creates it when there is
 * none. The first read takes no lock; only when it finds no identity is the lock file locked, the
 * files read again and a new id written. Writing goes through a synced temporary file that is then
 * linked to its final name, so readers never meet partial text. After a write the files are read
 * once more, and that read, not the generated id, decides the result.
 */
#include "framework/host_services/device_id_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "framework/base/file_descriptor.h"
#include "framework/base/file_io.h"
#include "framework/base/utf8.h"
#include "framework/base/white_space.h"
#include "framework/host_services/uuid_v7.h"
#include "framework/identity/type_id.h"

namespace vesk_host_services {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kIdAlphabet = "0123456789abcdefghjkmnpqrstvwxyz";
constexpr std::size_t kIdBodyLength = 26;

std::string error_text(int error) { return std::generic_category().message(error); }

using vesk::FileDescriptor;

// lstat does not follow links, so a dangling symbolic link still counts as a file in the way. The
// error is set only when the result is false.
bool exists_or_error(const fs::path& path, int& error) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return true;
  error = errno;
  return false;
}

// Steps 2 and 3 of the write: the complete, synced temporary file, then its publication.
int publish(const fs::path& temporary, const fs::path& final_path, std::string_view text) {
  // O_EXCL refuses a name that already exists, so this never writes into another writer's
  // temporary file.
  FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!file) return errno;
  if (const int e = vesk::write_all(file.get(), text); e != 0) return e;
  // Content is synced before the name is published; in the other order a crash could leave the
  // final name on an empty or partial file.
  if (const int e = vesk::full_sync(file.get()); e != 0) return e;
  // Closing is checked because some file systems report a failed write only then.
  if (const int e = file.close(); e != 0) return e;

  // A hard link never replaces a file, so of two writers that got past the lock only one wins.
  if (::link(temporary.c_str(), final_path.c_str()) == 0) return 0;
  // Saved now because the lstat below may overwrite errno.
  const int link_error = errno;
  if (link_error == EEXIST) return 0;  // the file already there wins
  int check_error = 0;
  if (exists_or_error(final_path, check_error)) return 0;
  // Only ENOENT shows that the name is free. After any other error a file may be there, and the
  // rename would replace it, so the link's error is returned instead.
  if (check_error != ENOENT) return link_error;
  // A file system without hard links: a rename is the one way left to publish.
  return ::rename(temporary.c_str(), final_path.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::string_view file_name(DeviceIdFile which) {
  return which == DeviceIdFile::primary ? "device_id" : "device_id.replacement";
}

std::string device_id_text(const vesk_identity::Id128& id) {
  return vesk_identity::format_type_id(vesk_identity::kDevicePrefix, id);
}

std::expected<std::optional<std::string>, std::string> read_device_id_file(const fs::path& dir, DeviceIdFile which) {
  const fs::path path = dir / file_name(which);
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) {
    // A missing file is a normal answer, kept apart from errors: absence may lead to a new id,
    // while an error stops the caller.
    if (errno == ENOENT) return std::optional<std::string>{};
    return std::unexpected(fmt::format("cannot read {}: {}", path.string(), error_text(errno)));
  }
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      // A signal interrupted the read before any data came, so it is simply repeated.
      if (errno == EINTR) continue;
      return std::unexpected(fmt::format("cannot read {}: {}", path.string(), error_text(errno)));
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return std::optional<std::string>(std::move(bytes));
}

std::optional<vesk_identity::Id128> parse_device_id(std::string_view bytes) {
  if (!vesk::is_valid_utf8(bytes)) return std::nullopt;
  const std::string_view text = vesk::trim_white_space(bytes);
  // Counts the underscore too: "dev" gives 4, so the trimmed text must be 4 + 26 = 30 characters.
  // The length is tested first, which keeps the index and substr below in range.
  const std::size_t prefix = vesk_identity::kDevicePrefix.size() + 1;
  if (text.size() != prefix + kIdBodyLength || text.substr(0, prefix - 1) != vesk_identity::kDevicePrefix ||
      text[prefix - 1] != '_') {
    return std::nullopt;
  }
  // Only the typed form counts here: the id reader's UUID forms are other installations' ids.
  if (text.find_first_not_of(kIdAlphabet, prefix) != std::string_view::npos) return std::nullopt;
  auto id = vesk_identity::parse_type_id(vesk_identity::kDevicePrefix, text);
  if (!id) return std::nullopt;
  return *id;
}

StoredIdentity assemble_device_identity(const std::optional<std::string>& primary_text,
                                        const vesk_identity::Id128& chosen) {
  StoredIdentity identity{chosen, std::nullopt};
  if (primary_text && vesk::is_valid_utf8(*primary_text)) {
    const std::string_view trimmed = vesk::trim_white_space(*primary_text);
    // A primary text of "abc" and a newline gives the legacy id "abc". A primary that holds the
    // chosen id itself gives none.
    if (!trimmed.empty() && trimmed != device_id_text(chosen)) identity.legacy_device_id = std::string(trimmed);
  }
  return identity;
}

std::expected<StoredIdentityRead, std::string> read_device_identity(const fs::path& dir) {
  auto primary = read_device_id_file(dir, DeviceIdFile::primary);
  if (!primary) return std::unexpected(primary.error());
  auto replacement = read_device_id_file(dir, DeviceIdFile::replacement);
  if (!replacement) return std::unexpected(replacement.error());

  const std::optional<vesk_identity::Id128> primary_id =
      *primary ? parse_device_id(**primary) : std::optional<vesk_identity::Id128>{};
  // Without a replacement the primary decides alone. If it holds no id, the flag records whether
  // the file exists, which later selects the file to create.
  if (!*replacement) {
    if (primary_id) return assemble_device_identity(*primary, *primary_id);
    return NoStoredIdentity{primary->has_value()};
  }
  // A valid replacement wins even over a primary that also holds an id; the primary's text is then
  // reported as the legacy id if it differs.
  if (auto replacement_id = parse_device_id(**replacement)) return assemble_device_identity(*primary, *replacement_id);
  if (primary_id) return assemble_device_identity(*primary, *primary_id);
  // An error rather than NoStoredIdentity, so that no caller goes on to create an id while this
  // file occupies the replacement's name.
  return std::unexpected(std::string("the replacement device identity is not an id; it is kept"));
}

std::expected<void, std::string> write_device_id_file(const fs::path& dir, DeviceIdFile which, std::string_view text) {
  const fs::path final_path = dir / file_name(which);
  // The fresh id in the name keeps concurrent writers apart. The file sits in the target directory
  // because neither link nor rename works across file systems.
  const fs::path temporary = dir / fmt::format(".device_id.{}.tmp", device_id_text(new_uuid_v7()));
  const int published = publish(temporary, final_path, text);
  ::unlink(temporary.c_str());  // gone already after a rename; nothing to report either way
  if (published != 0) return std::unexpected(fmt::format("cannot create {}: {}", final_path.string(), error_text(published)));

  // Syncing the file does not cover its directory entry; the folder is synced so that the new name
  // also survives a crash.
  FileDescriptor folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  int synced = folder ? vesk::full_sync(folder.get()) : errno;
  if (synced == 0) synced = folder.close();
  if (synced != 0) return std::unexpected(fmt::format("cannot sync {}: {}", dir.string(), error_text(synced)));
  return {};
}

namespace {

DeviceIdentity completed(StoredIdentity stored) {
  return DeviceIdentity{stored.device_id, std::move(stored.legacy_device_id), std::string(kPlatformId),
                        std::string(kStorage)};
}

// Steps 4 to 6, under the lock.
std::expected<DeviceIdentity, std::string> create_locked(const fs::path& dir) {
  // Another process or window may have created the identity between the first read and the moment
  // the lock was granted.
  auto again = read_device_identity(dir);
  if (!again) return std::unexpected(again.error());
  if (auto* found = std::get_if<StoredIdentity>(&*again)) return completed(std::move(*found));

  const bool primary_taken = std::get<NoStoredIdentity>(*again).primary_is_not_an_id;
  // A primary without an id keeps its name and text, so the new id goes beside it.
  const DeviceIdFile target = primary_taken ? DeviceIdFile::replacement : DeviceIdFile::primary;
  // Success means only that some file now has the target name, not that this id was the one
  // published.
  if (auto written = write_device_id_file(dir, target, device_id_text(new_uuid_v7())); !written) {
    return std::unexpected(written.error());
  }
  // Whatever file is in place now is the identity, also when another writer won the link.
  auto final_read = read_device_identity(dir);
  if (!final_read) return std::unexpected(final_read.error());
  if (auto* found = std::get_if<StoredIdentity>(&*final_read)) return completed(std::move(*found));
  return std::unexpected(std::string("the new device identity did not read back"));
}

}  // namespace

std::expected<DeviceIdentity, std::string> establish_device_identity(std::string_view application_id,
                                                                     const AppDataEnvironment& env) {
  auto dir = locate_app_data_dir(application_id, env);
  if (!dir) return std::unexpected(to_string(dir.error()));

  auto first = read_device_identity(*dir);
  if (!first) return std::unexpected(first.error());
  // The usual case after the first run: an existing identity is returned without touching the lock
  // file.
  if (auto* found = std::get_if<StoredIdentity>(&*first)) return completed(std::move(*found));

  const fs::path lock_path = *dir / kLockFileName;
  // The file's content is never used, and it stays in place afterwards; only the open descriptor
  // carries the lock.
  FileDescriptor lock(::open(lock_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  if (!lock) return std::unexpected(fmt::format("cannot open {}: {}", lock_path.string(), error_text(errno)));
  // flock belongs to the open file, so windows of one process exclude each other as processes do.
  while (::flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return std::unexpected(fmt::format("cannot lock {}: {}", lock_path.string(), error_text(errno)));
  }
  return create_locked(*dir);  // closing the lock file releases the lock
}

}  // namespace vesk_host_services
