// history_stats over 100,000 generated rows, beside the same statements with the same values in
// the sqlite3 shell (its own ".timer" figures, and the whole shell run including its start-up).
// The context block at the top of the output holds EXPLAIN QUERY PLAN of every statement.
#include <stdlib.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/history/history_query.h"
#include "core/history/history_stats.h"
#include "core/history/insights.h"
#include "core/history/journal.h"
#include "framework/testing/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace murmel;

// Generates one journal on first use and measures the history queries on it in three ways: the
// library call as a whole, each statement alone on the journal's connection, and a script piped
// into the sqlite3 shell. The last two take their SQL and values from one function, so they run
// the same queries. The journal can be used only while the fixture's error is empty, so each
// benchmark checks that before touching it. main builds the fixture and records the query plans
// before the benchmarks run.
constexpr int kRows = 100'000;
constexpr const char* kSearch = "quick brown";
constexpr const char* kShell = "/usr/bin/sqlite3";

using ScratchDir = vesk_testing::ScratchDir;

// The generated journal, built once for every benchmark of the run.
struct Fixture {
  ScratchDir dir;
  std::shared_ptr<Journal> journal;
  // Taken once when the fixture is built; the generated rows and the week windows both count from
  // it, so the windows always fall on the newest rows.
  std::int64_t now_ms = 0;
  // Empty when the journal is ready. If opening failed, journal is null, so this must be checked
  // first.
  std::string error;
};

// About 100 dictations a day for the last ~1000 days, newest at now: most done, some failed,
// interrupted or still running; a few texts contain the search words.
std::string generate(Journal& journal, std::int64_t now_ms) {
  static constexpr std::array<const char*, 8> kWords = {"meeting", "notes", "quick", "brown",
                                                        "fox",     "reply", "later", "thanks"};
  // The fixed seed repeats the same texts, stages and numbers in every run; only the time stamps
  // move.
  std::mt19937_64 rng(20240515);
  return journal.with_connection([&](JournalConnection& c) -> std::string {
    // One transaction around all the inserts saves a commit per row.
    auto txn = SqliteTransaction::begin(c.raw());
    if (!txn) return txn.error().message;
    auto insert = c.raw().prepare(
        "INSERT INTO utterances (started_at_ms, mode, app_id, stage, sample_rate, transcript, cleaned, outcome, "
        "units, audio_ms, total_ms, updated_at_ms) "
        "VALUES (?1, 'dictate', 'com.example.notes', ?2, 16000, ?3, ?4, ?5, ?6, ?7, ?8, ?1)");
    if (!insert) return insert.error().message;
    const std::int64_t span_ms = 1000 * kDayMs;
    for (int i = 0; i < kRows; ++i) {
      // The step is 1000 days over 100,000 rows, a hundredth of a day. Row 0 lies one step after
      // the start of the span, and the + 1 puts the last row at now.
      const std::int64_t started = now_ms - span_ms + span_ms / kRows * (i + 1);
      const auto roll = rng() % 100;
      // One roll from 0 to 99 sets the shares: 90 % done, 6 % failed, 3 % interrupted and 1 %
      // still cleaning.
      const char* stage = roll < 90 ? "done" : roll < 96 ? "failed" : roll < 99 ? "interrupted" : "cleaning";
      std::string text;
      // Between 3 and 14 words.
      const int words = 3 + static_cast<int>(rng() % 12);
      for (int w = 0; w < words; ++w) {
        if (w) text += ' ';
        text += kWords[rng() % kWords.size()];
      }
      const bool done = roll < 90;
      const std::int64_t audio = 1000 + static_cast<std::int64_t>(rng() % 20'000);
      std::optional<std::string_view> outcome;
      // Reuses the roll, so of every 100 rows about 80 are inserted, 8 clipboard and 2 empty. Rows
      // that aren't done keep no outcome.
      if (done) outcome = roll < 80 ? "inserted" : roll < 88 ? "clipboard" : "empty";
      std::optional<std::int64_t> total;
      // Done rows whose roll is 0, 10, and so on up to 80 get no total, so fewer rows have a
      // latency than are done.
      if (done && roll % 10 != 0) total = 300 + static_cast<std::int64_t>(rng() % 4000);
      const std::string cleaned = text + ".";
      // The order must match ?1 to ?8 in the INSERT; ?1 fills both the start and the update time.
      const SqlParam params[] = {started, stage, text, cleaned, outcome, std::int64_t{words}, audio, total};
      int index = 1;
      for (const auto& p : params) {
        if (auto b = insert->bind(index++, p); !b) return b.error().message;
      }
      if (auto r = insert->run(); !r) return r.error().message;
      // The statement is stepped again for the next row, which needs a reset first.
      insert->reset();
    }
    if (auto r = txn->commit(); !r) return r.error().message;
    // After the commit, since a checkpoint can't run inside the open write transaction. It moves
    // the rows from the write-ahead log into the database file and cuts the log to zero length, so
    // the queries start from a settled file.
    if (auto r = c.raw().execute_batch("PRAGMA wal_checkpoint(TRUNCATE)"); !r) return r.error().message;
    return {};
  });
}

Fixture& fixture() {
  // Built by the first caller and kept for the rest of the process; later calls return the same
  // object, error included.
  static Fixture* f = [] {
    auto* fx = new Fixture;
    fx->now_ms = now_unix_ms();
    auto opened = open_journal(fx->dir.path());
    if (!opened) {
      fx->error = to_string(opened.error());
      return fx;
    }
    fx->journal = *opened;
    fx->error = generate(*fx->journal, fx->now_ms);
    return fx;
  }();
  return *f;
}

// ---- the statements with the values of one refresh ----------------------------------------------

struct Bound {
  std::string name;
  std::string sql;
  std::vector<std::string> values;  // SQL literals for ?1, ?2, ...
};

std::string sql_text_literal(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    // SQL writes a quote inside a literal as two: it's becomes 'it''s'.
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// The order of the result is relied on elsewhere: BM_Statement picks entries by index. Entry 0 is
// the list or the search, 1 the totals, 2 and 3 the percentiles, 4 the days, 5 and 6 the weeks.
std::vector<Bound> refresh_statements(const std::string& search) {
  Fixture& f = fixture();
  // The percentile offsets depend on this count, so the totals query has to run before the list is
  // put together. If it fails or gives no row, the count stays 0.
  std::int64_t timed = 0;
  f.journal->with_connection([&](JournalConnection& c) {
    auto s = c.raw().prepare(std::string(kDoneTotalsSql));
    if (s && s->bind(1, std::int64_t{0}) && s->step().value_or(SqliteStep::Done) == SqliteStep::Row) {
      timed = s->column_int64(3);
    }
  });
  const auto windows = week_windows(f.now_ms).value_or(WeekWindows{});
  std::vector<Bound> out;
  if (search.empty()) {
    out.push_back({"list", history_list_sql(), {std::to_string(kHistoryListLimit)}});
  } else {
    out.push_back({"search", history_search_sql(), {sql_text_literal(like_pattern(search)),
                                                    std::to_string(kHistoryListLimit)}});
  }
  out.push_back({"done totals", std::string(kDoneTotalsSql), {"0"}});
  for (const std::uint32_t pct : {50u, 95u}) {
    out.push_back({fmt::format("p{} latency", pct), std::string(kLatencyPercentileSql),
                   {"0", std::to_string(percentile_offset(timed, pct).value_or(0))}});
  }
  out.push_back({"done days", std::string(kDoneDaysSql), {"0"}});
  out.push_back({"this week", std::string(kWeekTotalsSql),
                 {std::to_string(windows.this_start), std::to_string(windows.this_end)}});
  out.push_back({"last week", std::string(kWeekTotalsSql),
                 {std::to_string(windows.last_start), std::to_string(windows.last_end)}});
  return out;
}

std::string query_plan(const std::string& sql) {
  return fixture().journal->with_connection([&](JournalConnection& c) {
    // The parameters are left unbound, as the query is only planned and not run. A statement that
    // can't be prepared gives its error in brackets in place of a plan.
    auto s = c.raw().prepare("EXPLAIN QUERY PLAN " + sql);
    if (!s) return "(" + s.error().message + ")";
    std::string plan;
    while (s->step().value_or(SqliteStep::Done) == SqliteStep::Row) {
      if (!plan.empty()) plan += " | ";
      // Column 3 of EXPLAIN QUERY PLAN is the readable detail; the ones before it are ids.
      plan += std::string(s->column_text(3).value_or(""));
    }
    return plan;
  });
}

// ---- through the library -----------------------------------------------------------------------

void BM_HistoryStats(benchmark::State& state, const char* search) {
  Fixture& f = fixture();
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  bool complete = true;
  for (auto _ : state) {
    auto stats = history_stats(*f.journal, search, std::chrono::system_clock::now());
    // Each group of the result can be missing on its own. One gap in any iteration keeps the flag
    // false until the end.
    complete = complete && stats.items && stats.all_time && stats.weekly;
    benchmark::DoNotOptimize(stats);
  }
  if (!complete) state.SkipWithError("a group of history_stats failed");
}

// ---- through the sqlite3 shell -----------------------------------------------------------------

// Runs `script` through the shell on the fixture's file; returns its ".timer" real time of each
// statement in seconds, or nothing when the shell failed.
std::optional<std::vector<double>> run_shell(const fs::path& script) {
  const auto db = fixture().dir.path() / "journal.sqlite3";
  // Both paths are our own scratch files.
  const std::string command = fmt::format("{} -batch -bail '{}' < '{}' 2>&1", kShell, db.string(), script.string());
  // The deleter closes the pipe if an exception leaves the function early.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return std::nullopt;
  std::vector<double> times;
  bool failed = false;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    double seconds = 0;
    // Keeps only the real time: a line starting "Run Time: real 0.012" adds 0.012. Lines of any
    // other form add nothing.
    if (std::sscanf(line, "Run Time: real %lf", &seconds) == 1) times.push_back(seconds);
    if (std::string_view(line).starts_with("Error")) failed = true;
  }
  // release() hands the pipe over so that it is closed once, here, where the shell's exit status
  // can be read.
  if (::pclose(pipe.release()) != 0 || failed) return std::nullopt;
  return times;
}

fs::path write_script(const std::string& name, const std::vector<Bound>& statements, bool timed) {
  const auto path = fixture().dir.path() / (name + ".sql");
  std::ofstream out(path);
  // Drops the rows of the queries, so printing them doesn't fill the pipe that the timer lines are
  // read from.
  out << ".output /dev/null\n";
  if (timed) out << ".timer on\n";
  for (const auto& s : statements) {
    // Parameters outlive a statement in the shell, so without this a value from the previous one
    // could remain set.
    out << ".parameter clear\n";
    for (std::size_t i = 0; i < s.values.size(); ++i) out << ".parameter set ?" << i + 1 << ' ' << s.values[i] << '\n';
    out << s.sql << ";\n";
  }
  // The stream is closed, and so flushed, as the function returns, before a caller hands the path
  // to the shell.
  return path;
}

void BM_Sqlite3Shell(benchmark::State& state, const char* search) {
  Fixture& f = fixture();
  if (!f.error.empty() || !fs::exists(kShell)) {
    state.SkipWithError(f.error.empty() ? "no sqlite3 shell" : f.error.c_str());
    return;
  }
  // Only after the check above, because it uses the journal. It runs outside the loop, as does
  // writing the script.
  const auto statements = refresh_statements(search);
  const auto script = write_script(search[0] ? "search" : "list", statements, true);
  std::vector<double> totals(statements.size(), 0.0);
  for (auto _ : state) {
    const auto times = run_shell(script);
    // The times are matched to statements by position, so a missing or extra timer line would put
    // figures under the wrong names.
    if (!times || times->size() != statements.size()) {
      state.SkipWithError("the sqlite3 shell failed");
      return;
    }
    for (std::size_t i = 0; i < totals.size(); ++i) totals[i] += (*times)[i];
  }
  // The shell's own timing of the statements alone (without its start-up and file opening), in
  // milliseconds per run: all of them, and each one.
  double all = 0;
  for (std::size_t i = 0; i < totals.size(); ++i) {
    all += totals[i];
    // Seconds summed over all runs become milliseconds per run: 0.25 s over 5 iterations shows as
    // 50.
    state.counters[statements[i].name + " ms"] =
        benchmark::Counter(totals[i] * 1000, benchmark::Counter::kAvgIterations);
  }
  state.counters["queries ms"] = benchmark::Counter(all * 1000, benchmark::Counter::kAvgIterations);
}

// Each statement of a refresh alone through the journal's cached statements, to set beside the
// shell's per-statement figures.
void BM_Statement(benchmark::State& state, const char* search, std::size_t index) {
  Fixture& f = fixture();
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  const auto statements = refresh_statements(search);
  const Bound& s = statements.at(index);
  state.SetLabel(s.name);
  // Integer literals bind as integers; the one text literal is the search pattern.
  std::vector<std::string> texts;
  // A leading quote marks the text value. It is bound as the bare pattern, since the quoting of
  // the literal is needed only in the shell script.
  for (const auto& v : s.values) texts.push_back(v.starts_with('\'') ? like_pattern(search) : v);
  bool ok = true;
  for (auto _ : state) {
    f.journal->with_connection([&](JournalConnection& c) {
      auto lease = c.statement(s.sql);
      if (!lease) {
        ok = false;
        return;
      }
      for (std::size_t i = 0; i < texts.size(); ++i) {
        const SqlParam p = s.values[i].starts_with('\'') ? SqlParam(texts[i]) : SqlParam(std::stoll(texts[i]));
        ok = ok && (*lease)->bind(static_cast<int>(i) + 1, p).has_value();
      }
      // Steps through to the last row, so the whole query is timed and not just its first result.
      // A failed bind keeps the loop from starting, and a failed step ends it.
      while (ok) {
        auto step = (*lease)->step();
        if (!step) ok = false;
        if (!step || *step == SqliteStep::Done) break;
        benchmark::DoNotOptimize((*lease)->column_int64(0));
      }
    });
  }
  if (!ok) state.SkipWithError("a statement failed");
}

// The shell's start-up and open of the same file, to subtract from the runs above.
void BM_Sqlite3ShellStartup(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.error.empty() || !fs::exists(kShell)) {
    state.SkipWithError(f.error.empty() ? "no sqlite3 shell" : f.error.c_str());
    return;
  }
  // Has no timer, so the list of times comes back empty. That still counts as success, as only a
  // missing list means failure.
  const auto script = write_script("startup", {{"one", "SELECT 1", {}}}, false);
  for (auto _ : state) {
    if (!run_shell(script)) {
      state.SkipWithError("the sqlite3 shell failed");
      return;
    }
  }
}

}  // namespace

BENCHMARK_CAPTURE(BM_HistoryStats, no_search, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HistoryStats, search, kSearch)->Unit(benchmark::kMillisecond);
// Wall time, because the work is done in a child process whose CPU time isn't counted for this
// one.
BENCHMARK_CAPTURE(BM_Sqlite3Shell, no_search, "")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Sqlite3Shell, search, kSearch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sqlite3ShellStartup)->Unit(benchmark::kMillisecond)->UseRealTime();
// Search first, then the statements every refresh shares (see refresh_statements).
BENCHMARK_CAPTURE(BM_Statement, search, kSearch, 0)->Unit(benchmark::kMillisecond);
// Entry 0 is the only one that depends on the search text, so the shared statements below are
// registered once, with an empty search.
BENCHMARK_CAPTURE(BM_Statement, list, "", 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Statement, done_totals, "", 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Statement, p50_latency, "", 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Statement, p95_latency, "", 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Statement, done_days, "", 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Statement, this_week, "", 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Statement, last_week, "", 6)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Leaves on a mistyped option before the time is spent on generating the rows.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Fixture& f = fixture();
  // Context has to be added before the benchmarks run, as it is printed ahead of their results.
  benchmark::AddCustomContext("rows", std::to_string(kRows));
  // With a broken fixture the plans are left out, but the benchmarks still run, and those that use
  // it report the error as their reason for skipping.
  if (f.error.empty()) {
    for (const auto& s : refresh_statements(kSearch)) benchmark::AddCustomContext("plan " + s.name, query_plan(s.sql));
    // The call above was made with a search text, so its first entry is the search; the plain list
    // is added here.
    benchmark::AddCustomContext("plan list", query_plan(history_list_sql()));
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
