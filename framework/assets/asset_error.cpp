/*
 * Turns asset errors into the sentences people read. Each overload visits the variant in its error
 * and formats the alternative it finds. The AssetError overload builds on the others: it calls
 * to_string for a nested path error, path or source error and puts its own words around the
 * result. Nothing is stored, and the error is left unchanged.
 */
#include "framework/assets/asset_error.h"

#include "framework/base/overloaded.h"
#include "framework/text/quoted_text.h"

namespace vesk_assets {

std::string to_string(const SourceError& error) {
  using vesk_text::quoted_text;
  // There is no catch-all lambda, so a new alternative in SourceError::Kind does not compile until
  // it gets a text here. std::visit also needs one return type, so each lambda has to return
  // std::string.
  return std::visit(
      vesk::Overloaded{
          [](const SourceError::NotFound& e) {
            return fmt::format("asset {} does not exist in its source", quoted_text(e.path));
          },
          [](const SourceError::GenerateFailed& e) {
            return fmt::format("asset {} could not be generated: {}", quoted_text(e.path), e.message);
          },
          [](const SourceError::ReadFailed& e) {
            return fmt::format("asset {} could not be read: {}", quoted_text(e.path), e.message);
          },
          [](const SourceError::SourceNotRegistered& e) {
            return fmt::format("asset source {} is not registered; add it with AssetServerBuilder::source",
                               quoted_text(e.source));
          },
          [](const SourceError::WatchFailed& e) {
            return fmt::format("watching for asset changes failed: {}", e.message);
          },
          [](const SourceError::StillDownloading& e) {
            return fmt::format(
                "asset {} is still downloading; it loads when it arrives (build the server with watch_for_changes)",
                quoted_text(e.path));
          },
          [](const SourceError::PackNotInstalled& e) {
            // The two adjacent literals join into one format string; the space that ends the first
            // keeps "load" and "it" apart.
            return fmt::format(
                "asset {} is in download pack `{}`, which is not installed; request it with Packs::request and load "
                "it once Packs::state is Installed",
                quoted_text(e.path), e.pack);
          },
      },
      error.kind);
}

std::string to_string(const AssetError& error) {
  return std::visit(
      vesk::Overloaded{
          [](const AssetError::InvalidPath& e) { return to_string(e.error); },
          [](const AssetError::Source& e) { return fmt::format("{}: {}", to_string(e.path), to_string(e.error)); },
          [](const AssetError::NoImporter& e) {
            // Built by hand so that each extension is quoted on its own. With no extensions the
            // text is "[]".
            std::string tried = "[";
            for (std::size_t i = 0; i < e.extensions.size(); ++i) {
              // The separator goes before each item but the first, so none is left hanging before
              // the closing bracket.
              if (i > 0) tried += ", ";
              tried += vesk_text::quoted_text(e.extensions[i]);
            }
            tried += "]";
            return fmt::format(
                "no importer produces {} from {} (extensions tried: {}); register one with AssetServerBuilder::loader",
                e.type_name, to_string(e.path), tried);
          },
          [](const AssetError::ImporterNotRegistered& e) {
            return fmt::format("importer {} is not registered; register it with AssetServerBuilder::loader",
                               e.importer);
          },
          [](const AssetError::ImportFailed& e) {
            // The shared error may be null; then the text ends in "unknown error" instead of
            // reading through a null pointer.
            return fmt::format("{}: {} failed: {}", to_string(e.path), e.importer,
                               e.error ? e.error->message() : std::string("unknown error"));
          },
      },
      error.kind);
}

}  // namespace vesk_assets
