/*
 * Injects faults into disk calls for crash-harness runs, following a plan parsed once from
 * KPR_FAULT_PLAN. Active builds one static plan on first use. The real file system then calls
 * BeforeCall or BeforeWrite before each changing call, ReadLimit and BeforeRead before reads, and
 * AfterShortWrite after writing a shortened write. Changing calls and writes share one counter,
 * reads have another, and bytes passed under full: a third. The count: and countreads: logs are
 * written when the static plan is destroyed at a normal end.
 */
#include "engine/fault_plan.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kpr {

// Kept behind a pointer, so only counting plans carry the list of calls.
struct FaultPlan::Log {
  std::string path;
  std::vector<std::string> calls;
};

FaultPlan::FaultPlan(Kind kind, unsigned long long at, const char* log, unsigned long long tear)
    : kind_(kind), at_(at), tear_(tear) {
  // The path is copied into the Log, so the caller's string need not outlive the plan.
  if (log != nullptr) log_ = new Log{log, {}};
}

// Written as the process ends normally (a return from main or exit()).
FaultPlan::~FaultPlan() {
  if (log_ == nullptr) return;
  // A kill by Die skips this destructor, so only runs that end normally leave a log.
  if (FILE* f = std::fopen(log_->path.c_str(), "w")) {
    if (kind_ == Kind::kCountReads) {
      std::fprintf(f, "%llu\n", reads_);
    } else {
      for (const std::string& c : log_->calls) std::fprintf(f, "%s\n", c.c_str());
    }
    std::fclose(f);
  } else {
    std::fprintf(stderr, "KPR_FAULT_PLAN: cannot write %s\n", log_->path.c_str());
  }
  delete log_;
}

FaultPlan* FaultPlan::Active() {
  // The lambda runs once, at static initialisation. Each kind has its own function-local static,
  // so only the chosen plan is ever constructed.
  static FaultPlan* const plan = []() -> FaultPlan* {
    const char* env = std::getenv("KPR_FAULT_PLAN");
    if (env == nullptr || *env == '\0') return nullptr;
    const std::string text = env;
    const size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    const std::string arg = colon == std::string::npos ? "" : text.substr(colon + 1);
    if (name == "count" && !arg.empty()) {
      static FaultPlan counting(Kind::kCount, 0, arg.c_str());
      return &counting;
    }
    if (name == "countreads" && !arg.empty()) {
      static FaultPlan counting_reads(Kind::kCountReads, 0, arg.c_str());
      return &counting_reads;
    }
    if (name == "short") {
      // short:NAME:OFFSET
      const size_t last = arg.rfind(':');
      char* end = nullptr;
      const unsigned long long at =
          last == std::string::npos ? 0 : std::strtoull(arg.c_str() + last + 1, &end, 10);
      // Refused are a missing colon, an empty NAME, an empty OFFSET and an OFFSET with trailing
      // non-digits.
      if (last == std::string::npos || last == 0 || end == nullptr || *end != '\0' ||
          last + 1 == arg.size()) {
        std::fprintf(stderr, "KPR_FAULT_PLAN: '%s' is not a plan (short:NAME:OFFSET); ignored\n", env);
        return nullptr;
      }
      static FaultPlan shortened(Kind::kShortRead, at, nullptr);
      shortened.short_name_ = arg.substr(0, last);
      return &shortened;
    }
    char* end = nullptr;
    const unsigned long long n = std::strtoull(arg.c_str(), &end, 10);
    unsigned long long tear = 0;
    // For "tear:5:100", strtoull stops at the ':', giving n 5 and K 100. end then lies past K, so
    // the number check also covers K.
    if (name == "tear" && end != nullptr && *end == ':' && end[1] != '\0') {
      tear = std::strtoull(end + 1, &end, 10);
    }
    const bool number = !arg.empty() && end != nullptr && *end == '\0';
    const Kind kind = name == "crash"       ? Kind::kCrash
                      : name == "tear"      ? Kind::kTear
                      : name == "readfail"  ? Kind::kReadFail
                      : name == "readshort" ? Kind::kReadShort
                                            : Kind::kFull;
    // Calls count from 1, so an N of 0 would never fire and is refused, while full:0 is kept and
    // lets no byte through. count or countreads without a FILE also land here and are refused.
    if (!number ||
        (name != "crash" && name != "tear" && name != "full" && name != "readfail" &&
         name != "readshort") ||
        (kind != Kind::kFull && n == 0)) {
      std::fprintf(stderr, "KPR_FAULT_PLAN: '%s' is not a plan (count:FILE, crash:N, tear:N[:K], "
                   "full:BYTES, short:NAME:OFFSET, countreads:FILE, readfail:N, readshort:N); "
                   "ignored\n", env);
      return nullptr;
    }
    static FaultPlan planned(kind, n, nullptr, tear);
    return &planned;
  }();
  return plan;
}

void FaultPlan::Die() {
  ::kill(::getpid(), SIGKILL);
  ::_exit(137);  // not reached
}

void FaultPlan::BeforeCall(const char* what) {
  // The counter is shared with BeforeWrite, so N counts every changing call, writes included. A
  // tear plan that lands on a call that is not a write dies as crash does.
  ++calls_;
  if (log_ != nullptr) log_->calls.push_back(what);
  if ((kind_ == Kind::kCrash || kind_ == Kind::kTear) && calls_ == at_) Die();
}

size_t FaultPlan::BeforeWrite(size_t n, unsigned long long offset) {
  ++calls_;
  if (log_ != nullptr) log_->calls.push_back("write " + std::to_string(n) + " " + std::to_string(offset));
  switch (kind_) {
    case Kind::kCount:
    case Kind::kShortRead:
    case Kind::kCountReads:
    case Kind::kReadFail:
    case Kind::kReadShort:
      return n;
    case Kind::kCrash:
      if (calls_ == at_) Die();
      return n;
    case Kind::kTear:
      if (calls_ != at_) return n;
      // A write of under two bytes cannot be torn, so the process dies before making it.
      if (n < 2) Die();
      die_after_write_ = true;
      // Under tear:N, a 4096-byte write lets 2048 bytes through; K is used only when 0 < K < n.
      return tear_ > 0 && tear_ < n ? static_cast<size_t>(tear_) : n / 2;
    case Kind::kFull: {
      // Under full:100, a write of 60 gets 60, the next write of 60 gets 40, and every later write
      // gets 0.
      const unsigned long long room = written_ >= at_ ? 0 : at_ - written_;
      const size_t allowed = room < n ? static_cast<size_t>(room) : n;
      written_ += allowed;
      return allowed;
    }
  }
  return n;
}

unsigned long long FaultPlan::ReadLimit(const std::string& path) const {
  if (kind_ != Kind::kShortRead) return ~0ULL;
  const size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // Only the part after the last '/' is compared, and case matters.
  return base == short_name_ ? at_ : ~0ULL;
}

FaultPlan::ReadFault FaultPlan::BeforeRead() {
  ++reads_;
  // For kinds other than readfail and readshort this only counts. A short: plan's at_ is an
  // offset, but the kind checks below still give kNone.
  if (reads_ != at_) return ReadFault::kNone;
  if (kind_ == Kind::kReadFail) return ReadFault::kFail;
  if (kind_ == Kind::kReadShort) return ReadFault::kShort;
  return ReadFault::kNone;
}

void FaultPlan::AfterShortWrite() {
  // Only a torn write sets the flag; a write cut by full: returns and the caller reports ENOSPC.
  if (die_after_write_) Die();
}

}  // namespace kpr
