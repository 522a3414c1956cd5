// Exception classes of the host platform: database errors, the silent abort,
// conversion failures and list index errors.
#pragma once

#include <stdexcept>
#include <string>

// Root of the data-access exceptions; also raised directly for misuse of a component.
class EDatabaseError : public std::runtime_error {
 public:
  explicit EDatabaseError(const std::string& message) : std::runtime_error(message) {}
};

// An exception meant to unwind without an error report.
class EAbort : public std::runtime_error {
 public:
  explicit EAbort(const std::string& message = "Operation aborted") : std::runtime_error(message) {}
};

// A value that cannot be converted, e.g. a date the calendar cannot encode.
class EConvertError : public std::runtime_error {
 public:
  explicit EConvertError(const std::string& message) : std::runtime_error(message) {}
};

// A list position outside the list.
class EListError : public std::out_of_range {
 public:
  explicit EListError(const std::string& message) : std::out_of_range(message) {}
};
