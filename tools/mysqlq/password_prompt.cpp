/*
 * Reads a password from the controlling terminal with echo turned off and then restores the saved
 * settings. It answers none when there is no terminal or the prompt cannot be written.
 */
#include "tools/mysqlq/password_prompt.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

std::optional<std::string> AskPassword() {
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) return std::nullopt;
  static const char kPrompt[] = "Enter password: ";
  if (::write(tty, kPrompt, sizeof kPrompt - 1) < 0) {
    ::close(tty);
    return std::nullopt;
  }
  termios saved{};
  const bool hasTermios = ::tcgetattr(tty, &saved) == 0;
  if (hasTermios) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(tty, TCSANOW, &quiet);
  }
  std::string line;
  char c;
  while (::read(tty, &c, 1) == 1 && c != '\n') line += c;
  if (hasTermios) ::tcsetattr(tty, TCSANOW, &saved);
  if (::write(tty, "\n", 1) < 0) {
    // Nothing to do: the password was read.
  }
  ::close(tty);
  return line;
}
