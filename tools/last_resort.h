// The last-resort handler of the command-line programs: whatever escapes a program's own
// error handling ends it with "ERROR: ..." on stderr and exit status 1, never an abort.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace lastresort {

inline void Report(const char* program, const char* what) {
  std::fflush(stdout);
  std::fprintf(stderr, "ERROR: %s: %s\n", program, what);
}

// Reports the exception being handled.
inline void ReportCurrent(const char* program) {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    Report(program, "out of memory");
  } catch (const std::exception& error) {
    Report(program, error.what());
  } catch (...) {
    Report(program, "unexpected failure");
  }
}

// The program's name for std::terminate, which takes no argument. Set once by Run before
// anything else runs; the string is the program's own literal, alive for the whole process.
inline const char*& TerminatingProgram() {
  static const char* name = "program";
  return name;
}

// Runs body(argc, argv). An exception that leaves it, or one that escapes another thread
// (std::terminate), is reported and ends the program with status 1.
template <typename Body>
int Run(const char* program, Body&& body, int argc, char** argv) {
  TerminatingProgram() = program;
  std::set_terminate([] {
    if (std::current_exception()) {
      ReportCurrent(TerminatingProgram());
    } else {
      Report(TerminatingProgram(), "unexpected failure");
    }
    std::_Exit(1);
  });
  try {
    return body(argc, argv);
  } catch (...) {
    ReportCurrent(program);
    return 1;
  }
}

}  // namespace lastresort
