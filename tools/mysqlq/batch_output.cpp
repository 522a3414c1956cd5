/*
 * Builds batch-format text in a byte buffer and writes it to a file descriptor. Header and Row
 * each append one whole line, taken either from a TMysqlResult or from vectors already filled by
 * the caller. After each line, MaybeFlush writes the buffer out once it holds kBufferSize bytes or
 * more. Escaped copies runs of ordinary bytes in a single insert and turns NUL, tab, newline and
 * backslash into two-byte escapes. After the first failed write, Flush writes nothing more and
 * discards what is buffered, so Failed stays true from then on.
 */
#include "tools/mysqlq/batch_output.h"

#include <unistd.h>

#include <cerrno>

#include "mysql/client/mysql_result.h"

void TBatchWriter::Raw(std::string_view bytes) { buffer_.insert(buffer_.end(), bytes.begin(), bytes.end()); }

void TBatchWriter::Escaped(const char* value, std::size_t length) {
  const char* run = value;
  const char* const end = value + length;
  // Bytes that need no escape stay in the current run. For example, "a<TAB>b" becomes "a", then a
  // backslash and 't', then the last run "b".
  for (const char* p = value; p < end; ++p) {
    char escape;
    switch (*p) {
      case '\0':
        escape = '0';
        break;
      case '\t':
        escape = 't';
        break;
      case '\n':
        escape = 'n';
        break;
      case '\\':
        escape = '\\';
        break;
      default:
        // An ordinary byte leaves run where it is, so the next escape or the final insert copies
        // it along with its neighbours.
        continue;
    }
    buffer_.insert(buffer_.end(), run, p);
    buffer_.push_back('\\');
    buffer_.push_back(escape);
    run = p + 1;
  }
  buffer_.insert(buffer_.end(), run, end);
}

void TBatchWriter::Header(const TMysqlResult& result) {
  // Column names go out as they are, as the stock client prints them.
  for (int column = 0; column < result.FieldCount(); ++column) {
    if (column > 0) buffer_.push_back('\t');
    Raw(result.FieldAt(column)->name);
  }
  buffer_.push_back('\n');
  MaybeFlush();
}

void TBatchWriter::Row(const TMysqlResult& result) {
  for (int column = 0; column < result.FieldCount(); ++column) {
    if (column > 0) buffer_.push_back('\t');
    const char* value = result.ValueAt(column);
    // A null pointer is SQL NULL. Other values are escaped using their reported length, so
    // embedded NUL bytes are kept and escaped.
    if (value)
      Escaped(value, result.LengthAt(column));
    else
      Raw("NULL");
  }
  buffer_.push_back('\n');
  MaybeFlush();
}

void TBatchWriter::Header(const std::vector<std::string>& names) {
  for (std::size_t column = 0; column < names.size(); ++column) {
    if (column > 0) buffer_.push_back('\t');
    Raw(names[column]);
  }
  buffer_.push_back('\n');
  MaybeFlush();
}

void TBatchWriter::Row(const std::vector<std::optional<std::string>>& values) {
  for (std::size_t column = 0; column < values.size(); ++column) {
    if (column > 0) buffer_.push_back('\t');
    if (values[column])
      Escaped(values[column]->data(), values[column]->size());
    else
      Raw("NULL");
  }
  buffer_.push_back('\n');
  MaybeFlush();
}

bool TBatchWriter::Flush() {
  std::size_t done = 0;
  // A short write moves done forward and the loop writes the rest. A write interrupted by a signal
  // is retried. A result of zero or less sets failed_, and after that no call writes again.
  while (!failed_ && done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      failed_ = true;
    else
      done += static_cast<std::size_t>(n);
  }
  // The buffer is cleared on failure too, so output after a failed write is dropped instead of
  // piling up.
  buffer_.clear();
  return !failed_;
}
