// TmySQLBlobStream: the stream a TmySQLDataSet hands out for a blob field. It works on the
// engine's blob of the record buffer current when it was created, converting text between the
// workstation's code page and the server's when the field asks for it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/data/field.h"
#include "platform/data/stream.h"

class TmySQLDataSet;

class TmySQLBlobStream : public TStream {
 public:
  // Read mode refreshes the record from the cursor first; write mode empties the value.
  TmySQLBlobStream(TBlobField& field, TBlobStreamMode mode);
  // Marks the field modified when written, or gives the engine's blob back when nothing was
  // ever written to it; then tells the dataset the field changed.
  ~TmySQLBlobStream() override;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  void Truncate();

 private:
  std::uint32_t BlobSize();

  TBlobField& field_;
  TmySQLDataSet& dataSet_;
  std::uint8_t* buffer_ = nullptr;
  TBlobStreamMode mode_;
  std::int32_t fieldNo_;
  bool opened_ = false;
  bool modified_ = false;
  std::int64_t position_ = 0;
  // The stored record a read stream works on, refreshed from the cursor.
  std::vector<std::uint8_t> ownRecord_;
};
