// Asks for a password on the terminal without echoing it.
#pragma once

#include <optional>
#include <string>

// The line typed after "Enter password: ", or none when there is no terminal.
std::optional<std::string> AskPassword();
