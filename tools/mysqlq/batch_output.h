// Writes result sets to standard output in the stock mariadb client's batch
// format: a header line of column names, one line per row, tab-separated
// values, NULL for NULL, and NUL, tab, newline and backslash inside values
// written as \0, \t, \n and \\.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TMysqlResult;

class TBatchWriter {
 public:
  explicit TBatchWriter(int fd) : fd_(fd) { buffer_.reserve(kBufferSize); }
  ~TBatchWriter() { Flush(); }
  TBatchWriter(const TBatchWriter&) = delete;
  TBatchWriter& operator=(const TBatchWriter&) = delete;

  void Header(const TMysqlResult& result);
  // The current row of `result`.
  void Row(const TMysqlResult& result);
  // The same lines from values already in hand; a missing value prints NULL.
  void Header(const std::vector<std::string>& names);
  void Row(const std::vector<std::optional<std::string>>& values);
  // False once a write has failed (a closed pipe, a full disk).
  bool Flush();
  bool Failed() const { return failed_; }

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;
  void Raw(std::string_view bytes);
  void Escaped(const char* value, std::size_t length);
  void MaybeFlush() {
    if (buffer_.size() >= kBufferSize) Flush();
  }

  int fd_;
  std::vector<char> buffer_;
  bool failed_ = false;
};
