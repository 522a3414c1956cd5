/*
 * Finds the program's folder through the /proc/self/exe link, joins folders and file names into
 * settings paths, tests for regular files, and reads a settings file's first line. That read stops
 * at the first CR or LF, so a CRLF line ends at its CR.
 */
#include "app/settings_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

std::string ExecutableFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) {
    throw EInOutError("Cannot find the program's folder: " + error.message());
  }
  std::string folder = program.parent_path().string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string UnidadeDoWindows() { return "/"; }

std::string SettingsPath(std::string_view folder, std::string_view fileName) {
  std::string path(folder);
  // "/bkp" with "sys.txt" gives "/bkp/sys.txt", and "/" gives "/sys.txt".
  if (path.empty() || path.back() != '/') path += '/';
  path += fileName;
  return path;
}

bool FileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

std::string ReadFirstLine(const std::string& path) {
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw EInOutError("Cannot open file '" + path + "': " + std::strerror(errno));

  std::string line;
  char chunk[256];
  for (;;) {
    const std::size_t read = std::fread(chunk, 1, sizeof chunk, file.get());
    for (std::size_t i = 0; i < read; ++i) {
      const char c = chunk[i];
      if (c == '\n' || c == '\r') return line;
      if (c == '\0') throw EInOutError("The first line of file '" + path + "' holds a zero byte");
      // The size is checked before each append, so a line of exactly kMaxSettingsLineLength bytes
      // is accepted and one more byte raises.
      if (line.size() == kMaxSettingsLineLength) {
        throw EInOutError("The first line of file '" + path + "' is longer than " +
                          std::to_string(kMaxSettingsLineLength) + " bytes");
      }
      line += c;
    }
    // A short read means end of file or an error. A last line without a line break is returned
    // whole, and an empty file gives "".
    if (read < sizeof chunk) {
      if (std::ferror(file.get())) {
        throw EInOutError("Cannot read file '" + path + "': " + std::strerror(errno));
      }
      return line;
    }
  }
}
