/*
 * Builds and raises the framework's errors: FormatMessage fills placeholders from a string list in
 * order, and DatabaseError throws EDatabaseError, prefixed with the component name when one is
 * given.
 */
#include "platform/data/db_types.h"

std::string FormatMessage(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  auto next = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '%' && i + 1 < pattern.size()) {
      const char k = pattern[i + 1];
      if (k == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (k == 's' || k == 'd') {
        // A placeholder with no argument left adds nothing to the output, and any arguments beyond
        // the last placeholder are ignored.
        if (next != args.end()) out += *next++;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

void DatabaseError(const std::string& message, std::string_view componentName) {
  if (componentName.empty()) throw EDatabaseError(message);
  throw EDatabaseError(std::string(componentName) + ": " + message);
}
