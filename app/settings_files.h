// The connection module's settings files: where the program lives, where the fall-back
// folder is, whether a settings file is there, and the first line of one.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

// A file that exists but cannot be opened or read, or holds no usable first line.
class EInOutError : public std::runtime_error {
 public:
  explicit EInOutError(const std::string& message) : std::runtime_error(message) {}
};

// Settings hold one host or database name; a first line longer than this is not one.
inline constexpr std::size_t kMaxSettingsLineLength = 1024;

// The running program's folder, from its own path, without a trailing separator.
// Raises EInOutError when the system does not tell the program's path.
std::string ExecutableFolder();

// The root of the drive the operating system lives on; the fall-back folder of the branch
// window's lookup lies under it. There are no drives here: the file-system root.
std::string UnidadeDoWindows();

// The file name in the folder, with one separator between them.
std::string SettingsPath(std::string_view folder, std::string_view fileName);

// True for a file (or a link to one); folders and missing paths answer false.
bool FileExists(const std::string& path);

// The bytes of the first line, up to but not including the first LF or CR, as they stand
// (Windows-1252 text, no trimming). Raises EInOutError when the file cannot be opened or
// read, or the line is longer than kMaxSettingsLineLength or holds a zero byte.
std::string ReadFirstLine(const std::string& path);
