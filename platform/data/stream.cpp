/*
 * Builds TStream's derived operations only on the virtual Read, Write and Seek. TMemoryStream
 * keeps its bytes in a vector, with a cursor that may sit past the end. ReadBuffer and WriteBuffer
 * turn short transfers into EStreamError, and CopyFrom relies on this to stop on a truncated
 * source.
 */
#include "platform/data/stream.h"

#include <algorithm>
#include <cstring>

#include "platform/data/db_types.h"

std::int64_t TStream::Size() {
  // Size is found by seeking to the end and then restoring the position, which costs three seeks.
  const std::int64_t here = Seek(0, soCurrent);
  const std::int64_t end = Seek(0, soEnd);
  Seek(here, soBeginning);
  return end;
}

void TStream::SetSize(std::int64_t) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  if (count > 0 && Read(buffer, count) != count) throw EStreamError(std::string(DataMessages::StreamReadError));
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EStreamError(std::string(DataMessages::StreamWriteError));
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  // A count of 0 rewinds the source and copies all of it; any other count copies from the source's
  // current position.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min<std::int64_t>(count, 64 * 1024)) + 1);
  std::int64_t left = count;
  while (left > 0) {
    const std::int64_t n = std::min<std::int64_t>(left, static_cast<std::int64_t>(chunk.size()));
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    left -= n;
  }
  return count;
}

std::string TStream::ReadAll() {
  std::string out;
  char chunk[16 * 1024];
  for (;;) {
    const std::int64_t n = Read(chunk, sizeof chunk);
    // A read of zero or fewer bytes marks the end.
    if (n <= 0) break;
    out.append(chunk, static_cast<std::size_t>(n));
  }
  return out;
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0 || position_ >= Size()) return 0;
  const std::int64_t n = std::min(count, Size() - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  // Writing past the end grows the vector; resize zero-fills any gap left by seeking beyond the
  // end.
  if (position_ + count > Size()) data_.resize(static_cast<std::size_t>(position_ + count));
  std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(count));
  position_ += count;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t target = offset;
  if (origin == soCurrent) target = position_ + offset;
  if (origin == soEnd) target = Size() + offset;
  // Negative targets clamp to 0, while targets past the end are kept.
  position_ = std::max<std::int64_t>(target, 0);
  return position_;
}

void TMemoryStream::SetSize(std::int64_t size) {
  data_.resize(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
  // A shrink pulls the cursor back to the new end.
  position_ = std::min(position_, Size());
}

void TMemoryStream::Clear() {
  data_.clear();
  position_ = 0;
}
