// sqlmonitor: watches the SQL that programs built on this library send, through the
// monitor's shared memory, and prints each trace as one line.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "mysql/monitor/monitor_reader.h"
#include "mysql/monitor/trace_line.h"
#include "tools/last_resort.h"

namespace {

// Set by the signal handler and polled by the read loop; sig_atomic_t keeps the handler's write
// well defined.
volatile std::sig_atomic_t gStop = 0;

void OnStopSignal(int) { gStop = 1; }

void Usage(std::ostream& out) {
  out << "Usage: sqlmonitor [options]\n"
         "Prints every database event of programs built on the MySQL access library:\n"
         "time, application, database, event, ok/failed, statement, error (tab-separated).\n"
         "\n"
         "  --prepare --execute --fetch --connect --transaction\n"
         "                     show only these kinds of event (default: all)\n"
         "  --count N          leave after N events\n"
         "  --seconds N        leave after N seconds\n"
         "  --prefix TEXT      prefix of the shared object names (default "
      << kDefaultMonitorPrefix
      << ")\n"
         "  --help             this text\n"
         "Ctrl-C leaves.\n";
}

// Accepts only a whole decimal number above zero that fits a long: "10" passes, while "10x", "",
// "0", "-3" and an overflow setting errno all fail.
bool ParseCount(const char* text, long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && value > 0;
}

}  // namespace

static int Main(int argc, char** argv) {
  // Starts empty so that naming any category narrows the output; if it is still empty after
  // parsing, it becomes every category.
  TTraceCategorySet wanted = TTraceCategorySet::None();
  long count = 0, seconds = 0;
  std::string prefix;
  const struct {
    const char* option;
    TTraceCategory category;
  } kCategoryOptions[] = {{"--prepare", TTraceCategory::Prepare},
                          {"--execute", TTraceCategory::Execute},
                          {"--fetch", TTraceCategory::Fetch},
                          {"--connect", TTraceCategory::Connect},
                          {"--transaction", TTraceCategory::Transaction}};

  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    bool known = false;
    for (const auto& entry : kCategoryOptions) {
      if (arg == entry.option) {
        wanted.Add(entry.category);
        known = true;
      }
    }
    if (known) continue;
    if (arg == "--help") {
      Usage(std::cout);
      return 0;
    }
    // Values are taken only as the next argument, so "--count=5" is reported as an unknown option.
    const bool takesValue = arg == "--count" || arg == "--seconds" || arg == "--prefix";
    if (!takesValue) {
      std::cerr << "sqlmonitor: unknown option " << arg << "\n";
      Usage(std::cerr);
      return 2;
    }
    if (i + 1 >= argc) {
      std::cerr << "sqlmonitor: " << arg << " needs a value\n";
      return 2;
    }
    const char* value = argv[++i];
    if (arg == "--prefix") {
      prefix = value;
    } else if (!ParseCount(value, arg == "--count" ? count : seconds)) {
      std::cerr << "sqlmonitor: " << arg << " needs a positive number, not '" << value << "'\n";
      return 2;
    }
  }
  if (wanted.Empty()) wanted = TTraceCategorySet::All();
  // The prefix becomes part of the shared object names, so a slash is refused.
  if (prefix.find('/') != std::string::npos) {
    std::cerr << "sqlmonitor: the prefix may not contain '/'\n";
    return 2;
  }

  // No flags are set; the handler only sets gStop, and the loop checks it on every pass.
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  // A closed pipe ends the program through a failed write, not a signal, so it detaches.
  std::signal(SIGPIPE, SIG_IGN);

  try {
    TMonitorReader reader(wanted, TMonitorObjectNames(prefix.empty() ? std::string(kDefaultMonitorPrefix) : prefix));
    std::cerr << "sqlmonitor: watching (Ctrl-C leaves)" << std::endl;
    // With seconds at 0 this deadline is never consulted, because both the loop and the wait test
    // seconds first.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    long shown = 0;
    // Leaves on a stop signal, after count traces are shown, or at the deadline; 0 for count or
    // seconds means no limit.
    while (!gStop && (count == 0 || shown < count) && (seconds == 0 || std::chrono::steady_clock::now() < end)) {
      // Every wait of the reader is bounded, so the time limit holds whatever state the
      // shared objects are in.
      auto wait = std::chrono::milliseconds(200);
      if (seconds != 0) {
        const auto left = end - std::chrono::steady_clock::now();
        // Example: with 150 ms left the wait is 150 ms rather than 200, so the deadline is not
        // overshot by a full wait.
        wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(left));
      }
      // Past the deadline, left is negative, so the wait is clamped to zero.
      const auto trace = reader.Next(std::max(wait, std::chrono::milliseconds(0)));
      if (!trace) continue;
      std::string line = FormatTraceLine(*trace);
      line += '\n';
      // A failed write or flush, such as on a closed pipe with SIGPIPE ignored, ends the loop
      // quietly and the status stays 0.
      if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0) break;
      ++shown;
    }
    // Reached on every normal exit from the loop, but not when an exception leaves it.
    reader.Detach();
  } catch (const std::exception& error) {
    std::cerr << "sqlmonitor: " << error.what() << "\n";
    return 1;
  }
  return 0;
}

// Anything that escapes Main ends the program with an error report, never an abort.
int main(int argc, char** argv) { return lastresort::Run("sqlmonitor", Main, argc, argv); }
