#pragma once
// Small helpers for the history tests: a private temporary folder and raw SQL on a journal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "core/history/journal.h"
#include "framework/testing/scratch_dir.h"

namespace murmel::testing {

using TempDir = vesk_testing::ScratchDir;

inline void exec(Journal& journal, const std::string& sql) {
  journal.with_connection([&](JournalConnection& c) {
    auto r = c.raw().execute_batch(sql.c_str());
    ASSERT_TRUE(r.has_value()) << sql << ": " << (r ? "" : r.error().message);
  });
}

// The first column of the first row as text (integers are converted), nothing for no row or NULL.
inline std::optional<std::string> query_text(Journal& journal, const std::string& sql) {
  return journal.with_connection([&](JournalConnection& c) -> std::optional<std::string> {
    auto s = c.raw().prepare(sql);
    if (!s) {
      ADD_FAILURE() << sql << ": " << s.error().message;
      return std::nullopt;
    }
    auto step = s->step();
    if (!step || *step != SqliteStep::Row) return std::nullopt;
    if (s->column_type(0) == SQLITE_INTEGER) return std::to_string(s->column_int64(0));
    auto t = s->column_text(0);
    if (!t) return std::nullopt;
    return std::string(*t);
  });
}

inline std::int64_t query_int(Journal& journal, const std::string& sql) {
  return std::stoll(query_text(journal, sql).value_or("-999"));
}

// Opens the journal of `dir` or fails the test.
inline std::shared_ptr<Journal> open_or_fail(const std::filesystem::path& dir,
                                             std::shared_ptr<const vesk::Clock> clock = vesk::system_clock()) {
  auto j = open_journal(dir, std::move(clock));
  EXPECT_TRUE(j.has_value()) << (j ? "" : to_string(j.error()));
  return j ? *j : nullptr;
}

}  // namespace murmel::testing
