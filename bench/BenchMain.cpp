// Runs every benchmark, then prints a table: each figure next to its peers from the same run,
// as medians and as multiples of the group's reference. The ratios take the CPU time (the whole
// process's where work runs in parts on several threads): on a machine that others share, time
// spent descheduled is no part of a figure, and comparing wall times taken minutes apart would
// mostly compare loads. The wall time beside it shows what the parts save a caller.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"

namespace qx::bench {
namespace {

struct Group {
  std::string name;
  std::string reference;
  std::vector<std::string> members;
};

std::vector<Group>& Groups() {
  static std::vector<Group> groups;
  return groups;
}

Group& FindGroup(const std::string& name) {
  for (Group& g : Groups()) {
    if (g.name == name) return g;
  }
  Groups().push_back(Group{name, {}, {}});
  return Groups().back();
}

struct Result {
  double nanoseconds = 0;
  double wallNanoseconds = 0;
  benchmark::UserCounters counters;
};

// Keeps the medians (or the single run of a benchmark without repetitions) for the table.
class TableReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (!median && !single) continue;
      Result& r = results[run.run_name.function_name];
      r.nanoseconds =
          run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
      r.wallNanoseconds =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
      r.counters = run.counters;
    }
  }
  std::map<std::string, Result> results;
};

std::string Duration(double ns) {
  char text[32];
  if (ns >= 1e6)
    std::snprintf(text, sizeof text, "%.1f ms", ns / 1e6);
  else if (ns >= 1e3)
    std::snprintf(text, sizeof text, "%.1f us", ns / 1e3);
  else
    std::snprintf(text, sizeof text, "%.1f ns", ns);
  return text;
}

// Counters worth a column of their own.
std::string Extra(const benchmark::UserCounters& counters) {
  std::string text;
  char part[64];
  for (const char* name : {"ns_per_px", "cycles_per_px", "MB_held", "MB_picture", "zoom_percent"}) {
    auto it = counters.find(name);
    if (it == counters.end()) continue;
    std::snprintf(part, sizeof part, "%s%s %.2f", text.empty() ? "" : ", ", name,
                  static_cast<double>(it->second.value));
    text += part;
  }
  return text;
}

void PrintTable(const std::map<std::string, Result>& results) {
  std::printf("\n%-24s %-40s %10s %8s %11s  %s\n", "figure", "member", "cpu median", "x ref",
              "wall median", "per pixel / memory");
  for (const Group& g : Groups()) {
    auto ref = results.find(g.name + "/" + g.reference);
    bool any = false;
    for (const std::string& m : g.members) any = any || results.count(g.name + "/" + m) != 0;
    if (!any) continue;
    std::printf("%s\n", std::string(122, '-').c_str());
    for (const std::string& m : g.members) {
      auto it = results.find(g.name + "/" + m);
      if (it == results.end()) continue;
      char ratio[32] = "";
      if (ref != results.end() && ref->second.nanoseconds > 0) {
        std::snprintf(ratio, sizeof ratio, "%.2f",
                      it->second.nanoseconds / ref->second.nanoseconds);
      }
      const std::string member = m == g.reference ? m + " (reference)" : m;
      std::printf("%-24s %-40s %10s %8s %11s  %s\n", g.name.c_str(), member.c_str(),
                  Duration(it->second.nanoseconds).c_str(), ratio,
                  Duration(it->second.wallNanoseconds).c_str(), Extra(it->second.counters).c_str());
    }
  }
}

}  // namespace

benchmark::internal::Benchmark* Figure(const std::string& group, const std::string& member,
                                       Body body) {
  FindGroup(group).members.push_back(member);
  return benchmark::RegisterBenchmark((group + "/" + member).c_str(),
                                      [body](benchmark::State& state) { body(state); });
}

void SetReference(const std::string& group, const std::string& member) {
  FindGroup(group).reference = member;
}

}  // namespace qx::bench

int main(int argc, char** argv) {
  using namespace qx::bench;
  RegisterResizeBenchmarks();
  RegisterReduceBenchmarks();
  RegisterAntiAliasBenchmarks();
  RegisterPaintBenchmarks();
  RegisterBitmapBenchmarks();
#ifdef QX_BENCH_VIEWER
  RegisterDecodeBenchmarks();
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable(reporter.results);
  benchmark::Shutdown();
  return 0;
}
