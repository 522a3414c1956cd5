// Key ranges (a WHERE in the re-run SELECT), keys of records, key lookup among the held
// rows, and clones of a cursor.
#include <algorithm>
#include <cstring>

#include "mysql/engine/engine_errors.h"
#include "mysql/engine/key_lookup.h"
#include "mysql/engine/native_connect.h"
#include "mysql/engine/native_dataset.h"
#include "mysql/engine/record_layout.h"
#include "mysql/engine/server_version.h"
#include "mysql/engine/sql_generation.h"
#include "platform/text_case.h"

namespace {

// Where a key field's presence byte lies in a key buffer or a record buffer.
struct TKeySlot {
  const TmySQLField* Field = nullptr;
  const std::uint8_t* Presence = nullptr;
  bool IsNull = true;
};

// Trims only spaces, not tabs; text made only of spaces becomes empty. It strips padding from the
// literal values written into range conditions.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The first count key fields of an index with their values in buffer: a key buffer holds
// them one after the other, a record buffer each at its own place. A value counts as null
// by its own presence byte, and in a record also by its null indicator.
std::vector<TKeySlot> KeySlots(TNativeDataSet& cursor, const TIndexDescriptor& index, int count, bool keyBuffer,
                               const std::uint8_t* buffer) {
  std::vector<TKeySlot> slots;
  // In a key buffer each field takes one presence byte plus FieldLength value bytes, so offsets
  // add up: fields of lengths 4 and 10 start at offsets 0 and 5.
  std::size_t keyOffset = 0;
  // Stops at the index's field count even when count asks for more fields.
  for (int i = 0; i < count && i < index.FldsInKey; ++i) {
    const TmySQLField& field = cursor.FieldAt(index.KeyFieldNumbers[i]);
    TKeySlot slot;
    slot.Field = &field;
    if (keyBuffer) {
      slot.Presence = buffer + keyOffset;
      keyOffset += field.FieldLength() + 1u;
      slot.IsNull = *slot.Presence == 0;
    } else {
      slot.Presence = buffer + FieldStart(field.Descriptor);
      // For a BLOB only the null indicator decides, because FillFieldFromRow never sets a BLOB
      // slot's presence byte.
      slot.IsNull = NullIndicatorSet(buffer + field.Descriptor.NullOffset) ||
                    (field.FieldType() != fldBLOB && *slot.Presence == 0);
    }
    slots.push_back(slot);
  }
  return slots;
}

}  // namespace

// --- Ranges ---

void TNativeDataSet::SetRange(bool keyBuffers, int lowFieldCount, bool lowInclusive, const std::uint8_t* low,
                              int highFieldCount, bool highInclusive, const std::uint8_t* high) {
  // The range is cleared and marked active before it is built, so on failure ResetRange sees it as
  // active and re-queries without it.
  RangePart.Clear();
  RangeActive = true;
  try {
    // Identifiers are backquoted only for servers at or above kBackquoteVersion; without a
    // connection, names go out bare.
    const bool backquotes = Connection && Connection->ServerVersionNumber >= kBackquoteVersion;
    // Each key field of a bound adds one condition, the first with "where" and the rest with
    // "and". For example, an inclusive low bound on (A,B) = (1,2) and an exclusive high bound on A
    // = 5 give "where A>=1", "and B>=2", "and A<5".
    const auto addBound = [&](const std::uint8_t* bound, int fieldCount, const char* op) {
      // A missing bound, or a field count of zero or less, adds nothing and leaves that side open.
      if (!bound || fieldCount <= 0) return;
      for (const TKeySlot& slot : KeySlots(*this, CurrentIndex, fieldCount, keyBuffers, bound)) {
        if (slot.IsNull) {
          // A bound without a value admits no row.
          RangePart.Clear();
          RangePart.Add("WHERE 1=0");
          return;
        }
        std::string value;
        if (slot.Field->FieldType() != fldBLOB) {
          // Without a connection, backslash escaping is assumed.
          const TEscapeMode escape = Connection ? Connection->EscapeMode() : TEscapeMode::Backslashes;
          value = ValueLiteral(*slot.Field, slot.Presence + 1, TLiteralStyle::Sql(escape)).value_or(std::string());
        }
        const std::string name = slot.Field->FieldName();
        RangePart.Add(std::string(RangePart.Count() == 0 ? "where " : "and ") +
                      (backquotes ? QuoteIdentifier(name) : name) + op + Trimmed(value));
      }
    };
    addBound(low, lowFieldCount, lowInclusive ? ">=" : ">");
    addBound(high, highFieldCount, highInclusive ? "<=" : "<");
    // Re-runs the SELECT so that the new WHERE takes effect on the held rows.
    Requery();
  } catch (...) {
    // Dropping the range re-queries without it; the original exception is then rethrown unchanged.
    try {
      ResetRange();
    } catch (...) {
      // The range's own failure is the one to report.
    }
    throw;
  }
}

void TNativeDataSet::ResetRange() {
  RangePart.Clear();
  // Clearing the flag before Requery means a failing re-query still leaves the cursor marked
  // without a range. An inactive range costs no re-query.
  const bool wasActive = RangeActive;
  RangeActive = false;
  if (wasActive) Requery();
}

// --- Keys ---

void TNativeDataSet::ExtractKey(std::uint8_t* record, std::uint8_t* key) {
  // A null record means the cursor's current record buffer.
  if (!record) record = CurrentRecord;
  if (!record || !key) throw EmySQLException(engInvalidParameter);
  // Zeroing first leaves null fields, and fields that do not fit, with presence 0 and zero value
  // bytes.
  std::memset(key, 0, CurrentIndex.KeyLen);
  std::size_t keyOffset = 0;
  for (int i = 0; i < CurrentIndex.FldsInKey; ++i) {
    TmySQLField& field = FieldAt(CurrentIndex.KeyFieldNumbers[i]);
    bool blank = true;
    // No destination is passed, so only the blank flag that GetField sets is used here.
    GetField(field.FieldNumber(), record, nullptr, blank);
    blank = blank || *field.Presence() == 0;
    const std::size_t slotSize = field.FieldLength() + 1u;
    // A field whose slot would overrun KeyLen stays zero, but the offset still advances. With
    // KeyLen 10 and fields of lengths 4 and 6, the second field needs bytes 5 to 11 and is
    // skipped.
    if (!blank && keyOffset + slotSize <= CurrentIndex.KeyLen) {
      key[keyOffset] = 1;
      std::memcpy(key + keyOffset + 1, record + FieldStart(field.Descriptor) + 1, field.FieldLength());
    }
    keyOffset += slotSize;
  }
}

// Gives one text per key field, in the index's order; a null value gives empty text, and the rest
// use the plain literal style so they can be compared with row text.
std::vector<std::string> TNativeDataSet::KeyValueTexts(const TIndexDescriptor& index, int count, bool keyBuffer,
                                                       const std::uint8_t* buffer) {
  std::vector<std::string> texts;
  for (const TKeySlot& slot : KeySlots(*this, index, count, keyBuffer, buffer)) {
    texts.push_back(slot.IsNull ? std::string()
                                : ValueLiteral(*slot.Field, slot.Presence + 1, TLiteralStyle::Plain)
                                      .value_or(std::string()));
  }
  return texts;
}

// Scans the held rows in order and returns the zero-based index of the first row whose every
// listed column matches, or -1. Field numbers are one-based, and both sides are compared in upper
// case.
std::int64_t TNativeDataSet::MatchRow(const std::vector<int>& fieldNumbers, const std::vector<std::string>& texts,
                                      bool exact) {
  if (!Result) return -1;
  std::vector<std::string> searches;
  for (const std::string& text : texts) searches.push_back(AnsiUpperCase(text));
  const auto rows = Result->RowList();
  for (std::size_t row = 0; row < rows.size(); ++row) {
    bool matches = true;
    for (std::size_t i = 0; i < fieldNumbers.size() && matches; ++i) {
      const int column = fieldNumbers[i] - 1;
      const TMysqlField* description = Result->FieldAt(column);
      // A field number beyond the result's columns ends the whole search as not found.
      if (!description) return -1;
      const char* value = rows[row].ValueAt(column);
      // A SQL NULL column compares as empty text, the same text KeyValueTexts gives for a null key
      // value.
      const std::string rowText = value ? AnsiUpperCase(std::string_view(value, rows[row].LengthAt(column))) : "";
      matches = CompareForLookup(searches[i], rowText, *description, exact);
    }
    if (matches) return static_cast<std::int64_t>(row);
  }
  return -1;
}

void TNativeDataSet::SetToKey(bool keyBuffer, int fieldCount, bool exact, const std::uint8_t* buffer) {
  if (!buffer) throw EmySQLException(engInvalidParameter);
  if (!HasCurrentIndex() || CurrentIndex.FldsInKey == 0) throw EmySQLException(engNoAssociatedIndex);
  // A key buffer always carries the full key. A record buffer uses fieldCount when it is positive,
  // capped at the key's size: with a 3-field key, fieldCount 5 gives 3, 2 gives 2 and 0 gives 3.
  const int count = keyBuffer || fieldCount <= 0 ? CurrentIndex.FldsInKey : std::min<int>(fieldCount, CurrentIndex.FldsInKey);
  std::vector<int> fieldNumbers = KeyFieldNumberList(CurrentIndex, count);
  std::vector<std::string> texts = KeyValueTexts(CurrentIndex, count, keyBuffer, buffer);

  const std::int64_t row = MatchRow(fieldNumbers, texts, exact);
  if (row < 0) throw EmySQLException(engRecordNotFound);
  // Record numbers are one-based, so row 0 is record 1.
  SetToRecordNumber(row + 1);

  // The cursor cloned from may have been freed since; it is then no longer registered.
  if (!LinkedCursor || !Connection || Connection->OpenCursors.IndexOf(LinkedCursor) < 0) return;
  // The cursor this one was cloned from follows, found by the same values and its own key.
  TNativeDataSet& linked = *LinkedCursor;
  // With a record buffer, the linked cursor's own key values, read from the same buffer by its own
  // layout, are appended, so its row must match both keys. A key buffer is matched only by this
  // cursor's key fields.
  if (!keyBuffer) {
    const TIndexDescriptor& linkedIndex = linked.CurrentIndex;
    const std::vector<std::string> linkedTexts = linked.KeyValueTexts(linkedIndex, linkedIndex.FldsInKey, false, buffer);
    const std::vector<int> linkedNumbers = KeyFieldNumberList(linkedIndex, linkedIndex.FldsInKey);
    fieldNumbers.insert(fieldNumbers.end(), linkedNumbers.begin(), linkedNumbers.end());
    texts.insert(texts.end(), linkedTexts.begin(), linkedTexts.end());
  }
  const std::int64_t linkedRow = linked.MatchRow(fieldNumbers, texts, exact);
  // If the linked cursor finds no row this throws, after this cursor has already moved.
  if (linkedRow < 0) throw EmySQLException(engRecordNotFound);
  linked.SetToRecordNumber(linkedRow + 1);
}

// --- Clones ---

TNativeDataSet* TNativeDataSet::CloneCursor() {
  // The clone opens the same table and index through the connection. Its link back to this cursor
  // lets SetToKey move this cursor along with the clone.
  if (!Connection) throw EmySQLException(engInvalidHandle);
  TNativeDataSet* clone = Connection->CreateTableCursor(TableName, IndexName, 0, -1);
  clone->LinkedCursor = this;
  return clone;
}

void TNativeDataSet::SetToCursor(TNativeDataSet* target, TNativeDataSet& source) {
  if (!target) throw EmySQLException(engInvalidHandle);
  // A source that is itself a clone is never used to position the target, and the target keeps its
  // place. Otherwise the target moves to the source's bookmark.
  if (source.LinkedCursor) return;
  std::uint8_t bookmark[kBookmarkSize];
  source.GetBookmark(bookmark);
  target->SetToBookmark(bookmark);
}
