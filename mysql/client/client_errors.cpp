/*
 * Turns a client error number from 2000 to 2020 into its message. ClientErrorText picks the
 * template from a table indexed by the number's offset from 2000, and FormatClientError fills that
 * template printf-style into a fixed buffer.
 */
#include "mysql/client/client_errors.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Ordered by number, so entry i belongs to error 2000 + i; a new number needs its text appended
// here and the upper bound in ClientErrorText moved with it.
const char* const kClientErrors[] = {
    "Unknown MySQL error",
    "Can't create UNIX socket (%d)",
    "Can't connect to local MySQL server through socket '%-.64s' (%d)",
    "Can't connect to MySQL server on '%-.64s' (%d)",
    "Can't create TCP/IP socket (%d)",
    "Unknown MySQL Server Host '%-.64s' (%d)",
    "MySQL server has gone away",
    "Protocol mismatch. Server Version = %d Client Version = %d",
    "MySQL client run out of memory",
    "Wrong host info",
    "Localhost via UNIX socket",
    "%-.64s via TCP/IP",
    "Error in server handshake",
    "Lost connection to MySQL server during query",
    "Commands out of sync;  You can't run this command now",
    "%-.64s via named pipe",
    "Can't wait for named pipe to host: %-.64s  pipe: %-.32s (%lu)",
    "Can't open named pipe to host: %-.64s  pipe: %-.32s (%u)",
    "Can't set state of named pipe to host: %-.64s  pipe: %-.32s (%lu)",
    "Can't initialize character set %-.64s (path: %-.64s)",
    "Got packet bigger than 'max_allowed_packet'",
};

}  // namespace

const char* ClientErrorText(int number) {
  // Outside the range the text is empty, so FormatClientError then returns an empty string.
  if (number < CR_UNKNOWN_ERROR || number > CR_NET_PACKET_TOO_LARGE) return "";
  return kClientErrors[number - CR_UNKNOWN_ERROR];
}

std::string FormatClientError(int number, ...) {
  char text[512];
  va_list args;
  va_start(args, number);
  // The arguments must match the template's placeholders; longer messages are cut to 511 bytes.
  std::vsnprintf(text, sizeof text, ClientErrorText(number), args);
  va_end(args);
  return text;
}
