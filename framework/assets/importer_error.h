#pragma once
// An importer's own failure. A failed load keeps it in the slot behind a shared pointer, so every
// reader of the slot sees the same object from any thread; the object itself never changes.
// Each importer derives its own error (texture errors, the sprite table's error, ...); a reader
// that knows the importer may dynamic_cast to it.
#include <memory>
#include <string>

namespace vesk_assets {

class ImporterError {
 public:
  virtual ~ImporterError() = default;
  // The user-facing text, placed after "<path>: <importer> failed: ".
  virtual std::string message() const = 0;
  // A diagnostic form naming the type and its fields, for logs and test failures.
  virtual std::string debug() const = 0;
};

using SharedImporterError = std::shared_ptr<const ImporterError>;

// Stands for an importer that threw instead of returning its error.
class ImporterPanic final : public ImporterError {
 public:
  explicit ImporterPanic(std::string message) : message_(std::move(message)) {}
  const std::string& panic_text() const { return message_; }
  std::string message() const override;  // "importer panicked: <text>"
  std::string debug() const override;    // ImporterPanic { message: "<text>" }

 private:
  std::string message_;
};

}  // namespace vesk_assets
