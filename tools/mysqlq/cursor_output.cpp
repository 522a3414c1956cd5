/*
 * Turns the fields of engine cursors into batch text. FormatFieldValue decodes one raw field
 * buffer by its type. ReadValue gets one field's bytes from the engine, reading BLOBs whole and
 * other types into a zeroed scratch buffer, then formats them. PrintCursor steps a bare engine
 * cursor forward with GetNextRecord into a record buffer of its own. PrintDataSet walks a dataset
 * component through its current record buffer with Next. Both fill one vector of optional strings
 * per row and hand it to TBatchWriter::Row, where nullopt prints NULL.
 */
#include "tools/mysqlq/cursor_output.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/date_time.h"
#include "platform/db_errors.h"

namespace {

// Copies sizeof(T) bytes instead of casting the pointer, so field values at any alignment in the
// buffer can be read.
template <typename T>
T Read(const std::uint8_t* value) {
  T number{};
  std::memcpy(&number, value, sizeof number);
  return number;
}

template <typename T>
std::string Number(T number) {
  char text[64];
  // 64 chars exceed the sign and 20 digits of any 64-bit integer, so the empty-string fallback is
  // not reached for the types used here.
  const auto [end, error] = std::to_chars(text, text + sizeof text, number);
  return error == std::errc() ? std::string(text, end) : std::string();
}

// As the server writes doubles: the shortest digits that read back the same, in plain
// notation for decimal exponents from -15 to 14, else as 1.5e15 or 1e-16.
std::string DoubleText(double number) {
  char text[400];
  // Scientific format without a precision gives the shortest digits that round-trip. For example,
  // 1234.5 gives "1.2345e+03", exponent 3, so the fixed form "1234.5" is returned.
  const std::to_chars_result shortest = std::to_chars(text, text + sizeof text, number, std::chars_format::scientific);
  if (shortest.ec != std::errc()) return std::string();
  const std::string scientific(text, shortest.ptr);
  const std::size_t e = scientific.find('e');
  if (e == std::string::npos) return scientific;  // inf, nan
  // std::stoi reads the sign of the exponent, so "+03" gives 3 and "-16" gives -16.
  const int exponent = std::stoi(scientific.substr(e + 1));
  if (exponent >= -15 && exponent < 15) {
    const std::to_chars_result fixed = std::to_chars(text, text + sizeof text, number, std::chars_format::fixed);
    return std::string(text, fixed.ptr);
  }
  // Drops the '+' and the leading zeros of the exponent. For example, "1.5e+15" becomes "1.5e"
  // plus "15".
  return scientific.substr(0, e + 1) + std::to_string(exponent);
}

std::string DateText(const TDateParts& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.Year, d.Month, d.Day);
  return text;
}

std::string TimeText(std::int64_t milliSeconds) {
  // Milliseconds are cut to whole seconds, and hours do not wrap at 24. For example, 45296789 ms
  // is 45296 s, printed as "12:34:56".
  const std::int64_t seconds = milliSeconds / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

std::string DayText(std::int32_t day) { return DateText(DecodeDate(TimeStampToDateTime(TTimeStamp{0, day}))); }

}  // namespace

std::optional<std::string> FormatFieldValue(const TFieldDescriptor& field, const std::uint8_t* value) {
  try {
    switch (field.FieldType) {
      case fldINT16:
        return Number(Read<std::int16_t>(value));
      case fldUINT16:
        return Number(Read<std::uint16_t>(value));
      case fldINT32:
        return Number(Read<std::int32_t>(value));
      case fldUINT32:
        return Number(Read<std::uint32_t>(value));
      case fldINT64:
        return Number(Read<std::int64_t>(value));
      case fldUINT64:
        return Number(Read<std::uint64_t>(value));
      case fldFLOAT:
        return DoubleText(Read<double>(value));
      case fldBOOL:
        // Booleans are stored in 16 bits; any nonzero value prints "1".
        return Read<std::int16_t>(value) != 0 ? "1" : "0";
      case fldDATE:
        return DayText(Read<std::int32_t>(value));
      case fldTIME:
        return TimeText(Read<std::int32_t>(value));
      case fldTIMESTAMP: {
        // The timestamp is a double count of milliseconds. It is split into a day number and a
        // time of day, and each is printed with the same helpers as DATE and TIME.
        const TTimeStamp stamp = MSecsToTimeStamp(Read<double>(value));
        return DayText(stamp.Date) + " " + TimeText(stamp.Time);
      }
      case fldZSTRING:
        // strnlen is bounded by FieldLength, so a string that fills its field with no terminating
        // NUL still stops at the field's end.
        return std::string(reinterpret_cast<const char*>(value), strnlen(reinterpret_cast<const char*>(value),
                                                                         field.FieldLength));
      default:
        // Other types have no text form here and print as NULL. BLOBs never reach this point,
        // because ReadValue handles them.
        return std::nullopt;
    }
  } catch (const EConvertError&) {
    // A value the calendar cannot hold.
    return std::nullopt;
  }
}

namespace {

// The value of field n of the record as batch text; nullopt for a blank field.
TEngineResult ReadValue(TmySQLEngine& engine, TNativeDataSet* cursor, const TFieldDescriptor& field,
                        std::uint8_t* record, std::vector<std::uint8_t>& scratch,
                        std::optional<std::string>& text) {
  text.reset();
  bool blank = true;
  // For a BLOB, GetField is called with no buffer only to learn whether the field is blank. Then
  // the size is fetched and the whole value is read in one GetBlob call.
  if (field.FieldType == fldBLOB) {
    if (const TEngineResult r = engine.GetField(cursor, field.FieldNumber, record, nullptr, blank)) return r;
    if (blank) return engOK;
    std::uint32_t size = 0, read = 0;
    if (const TEngineResult r = engine.GetBlobSize(cursor, record, field.FieldNumber, size)) return r;
    std::string bytes(size, '\0');
    if (size > 0) {
      const TEngineResult r = engine.GetBlob(cursor, record, field.FieldNumber, 0, static_cast<std::int32_t>(size),
                                             bytes.data(), read);
      if (r) return r;
      // Keeps only the bytes GetBlob reported reading. A BLOB of size 0 stays an empty string, not
      // NULL.
      bytes.resize(read);
    }
    text = std::move(bytes);
    return engOK;
  }
  // Zeroing scratch keeps a previous field's bytes out of this one and gives a shorter string its
  // terminating NUL.
  std::fill(scratch.begin(), scratch.end(), 0);
  if (const TEngineResult r = engine.GetField(cursor, field.FieldNumber, record, scratch.data(), blank)) return r;
  if (!blank) text = FormatFieldValue(field, scratch.data());
  return engOK;
}

}  // namespace

TEngineResult PrintCursor(TmySQLEngine& engine, TNativeDataSet* cursor, TBatchWriter& out, bool columnNames) {
  TCursorProperties properties;
  if (const TEngineResult r = engine.GetCursorProperties(cursor, properties)) return r;
  std::vector<TFieldDescriptor> fields(properties.FieldCount);
  if (!fields.empty()) {
    if (const TEngineResult r = engine.GetFieldDescriptors(cursor, fields.data())) return r;
  }
  // Widest starts at 8 so that 8-byte reads (double, 64-bit integers) stay inside scratch even
  // when a field reports a smaller length.
  std::size_t widest = 8;
  for (const TFieldDescriptor& field : fields) widest = std::max<std::size_t>(widest, field.FieldLength);
  std::vector<std::uint8_t> record(properties.RecordBufferSize);
  std::vector<std::uint8_t> scratch(widest);
  std::vector<std::optional<std::string>> values(fields.size());
  // The cursor must not keep the record, which goes away with this call.
  struct TForget {
    TmySQLEngine& engine;
    TNativeDataSet* cursor;
    const std::uint8_t* record;
    // The destructor runs on every return from PrintCursor, early error returns included.
    ~TForget() { engine.ForgetRecordBuffer(cursor, record); }
  } forget{engine, cursor, record.data()};

  bool first = true;
  for (;;) {
    const TEngineResult moved = engine.GetNextRecord(cursor, 0, record.data(), nullptr);
    // The first move over an empty result reports the beginning of the table.
    if (moved == engAtEndOfTable || (first && moved == engAtBeginOfTable)) break;
    if (moved != engOK) return moved;
    // The header is written only when the first row arrives, which is why a cursor with no rows
    // prints nothing.
    if (first && columnNames) {
      std::vector<std::string> names;
      for (const TFieldDescriptor& field : fields) names.emplace_back(field.FieldName);
      out.Header(names);
    }
    first = false;
    for (std::size_t k = 0; k < fields.size(); ++k) {
      // A failure on any field abandons the row, so a partly read row is never printed.
      if (const TEngineResult r = ReadValue(engine, cursor, fields[k], record.data(), scratch, values[k])) return r;
    }
    out.Row(values);
  }
  return engOK;
}

TEngineResult PrintDataSet(TmySQLDataSet& dataSet, TBatchWriter& out, bool columnNames, bool onlyCurrent) {
  // An empty dataset, or one already at its end, prints nothing, not even the header. Otherwise
  // the header is printed before the first row is read.
  if (dataSet.IsEmpty() || dataSet.Eof()) return engOK;
  TmySQLEngine& engine = dataSet.Engine();
  TNativeDataSet* cursor = dataSet.Handle();
  TCursorProperties properties;
  if (const TEngineResult r = engine.GetCursorProperties(cursor, properties)) return r;
  std::vector<TFieldDescriptor> fields(properties.FieldCount);
  if (!fields.empty()) {
    if (const TEngineResult r = engine.GetFieldDescriptors(cursor, fields.data())) return r;
  }
  std::size_t widest = 8;
  for (const TFieldDescriptor& field : fields) widest = std::max<std::size_t>(widest, field.FieldLength);
  std::vector<std::uint8_t> scratch(widest);
  std::vector<std::optional<std::string>> values(fields.size());
  if (columnNames) {
    std::vector<std::string> names;
    for (const TFieldDescriptor& field : fields) names.emplace_back(field.FieldName);
    out.Header(names);
  }
  for (;;) {
    // With one record buffer the engine cursor stands on the record shown, which is where
    // BLOB values are served from.
    std::uint8_t* record = dataSet.StateBuffer();
    // A null record buffer ends the output without an error.
    if (!record) return engOK;
    for (std::size_t k = 0; k < fields.size(); ++k) {
      if (const TEngineResult r = ReadValue(engine, cursor, fields[k], record, scratch, values[k])) return r;
    }
    out.Row(values);
    if (onlyCurrent) return engOK;
    dataSet.Next();
    // The loop stops once Next leaves the dataset at Eof, so the record after the last one is
    // never read.
    if (dataSet.Eof()) return engOK;
  }
}
