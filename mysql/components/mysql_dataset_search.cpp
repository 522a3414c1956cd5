// TmySQLDataSet's searches and block reading: Locate and Lookup over the dataset's own
// cursor, a lookup cursor on another index, or a filter scan; and reading many rows per
// engine call for readers that show no controls.
//
// Choosing the search path. The engine's key lookup compares texts with letter case ignored
// and, for text, dates and fractions, by prefix; it also ignores the record filters. So the
// key paths serve only whole-number keys on an unfiltered dataset, where they answer exactly
// what the filter scan would; everything else is found by a temporary expression filter
// built from field-equals-value nodes, whose values are never written into any text.
#include <algorithm>
#include <climits>
#include <cstring>

#include "mysql/components/mysql_database.h"
#include "mysql/components/mysql_dataset.h"
#include "platform/data/filter_block.h"

namespace {

bool IsWholeNumber(TFieldType type) {
  return type == ftSmallint || type == ftInteger || type == ftWord || type == ftLargeint || type == ftAutoInc;
}

std::vector<TVariant> KeyValueList(const TVariant& keyValues, std::size_t fieldCount) {
  std::vector<TVariant> values;
  if (keyValues.IsArray()) values = keyValues.Elements();
  else values.push_back(keyValues);
  if (values.size() != fieldCount)
    DatabaseError(FormatMessage("%d key values given for %d key fields",
                                {std::to_string(values.size()), std::to_string(fieldCount)}));
  return values;
}

std::string JoinNames(const std::vector<TField*>& fields) {
  std::string names;
  for (const TField* f : fields) names += (names.empty() ? "" : ";") + f->FieldName;
  return names;
}

// Engine blocks larger than this are not worth their memory: a block only saves calls.
constexpr std::uint64_t kMaxBlockBytes = 16u << 20;
constexpr std::uint64_t kLargestRequestBlockBytes = 65536;

}  // namespace

TEngineResult TmySQLDataSet::Search(std::string_view keyFields, const TVariant& keyValues, bool synchronize,
                                    TLocateOptions options) {
  CheckBrowseMode();
  CursorPosChanged();
  const std::vector<TField*> fields = GetFieldList(keyFields);
  if (fields.empty()) DatabaseError(FormatMessage(DataMessages::FieldNotFound, {keyFields}));
  const std::vector<TVariant> values = KeyValueList(keyValues, fields.size());
  const bool caseInsensitive = options.Contains(loCaseInsensitive);
  const bool partial = options.Contains(loPartialKey);
  for (TField* f : fields)
    if (f->FieldNo() < 1) DatabaseError(FormatMessage(DataMessages::FieldNotFound, {f->FieldName}));

  TmySQLEngine& engine = Engine();
  TCursorProperties props{};
  Check(engine.GetCursorProperties(cursor_, props));
  bool keyPath = props.FilterCount == 0 || !Filtered();
  for (std::size_t i = 0; keyPath && i < fields.size(); ++i)
    keyPath = IsWholeNumber(fields[i]->DataType()) && !values[i].IsBlank();

  TNativeDataSet* searchCursor = nullptr;
  bool lookupCursor = false;
  if (keyPath) {
    bool leading = fields.size() <= keyFieldNumbers_.size();
    for (std::size_t i = 0; leading && i < fields.size(); ++i) leading = fields[i]->FieldNo() == keyFieldNumbers_[i];
    if (leading) {
      searchCursor = cursor_;
    } else {
      searchCursor = OpenLookupCursor(JoinNames(fields), caseInsensitive);
      lookupCursor = searchCursor != nullptr;
    }
  }

  searchRecord_.assign(RecordBufferSize() + static_cast<std::size_t>(CalcFieldsSize()) + 64, 0);
  std::uint8_t* work = searchRecord_.data();
  TEngineResult result = engOK;
  if (searchCursor) {
    try {
      // The dataset's cursor follows a lookup cursor's match and fills its current record:
      // that must be the work record, not the record on show.
      if (lookupCursor) Check(engine.InitRecord(cursor_, work));
      Check(engine.InitRecord(searchCursor, work));
      const TRecordBuffer saved = filterBuffer_;
      filterBuffer_ = work;
      const TDataSetState state = SetTempState(dsFilter);
      try {
        for (std::size_t i = 0; i < fields.size(); ++i) {
          if (fields[i]->DataType() == ftLargeint) fields[i]->SetAsVariant(TVariant(values[i].AsInt64()));
          else fields[i]->SetAsVariant(values[i]);
        }
      } catch (...) {
        RestoreState(state);
        filterBuffer_ = saved;
        throw;
      }
      RestoreState(state);
      filterBuffer_ = saved;
      result = engine.SetToKey(searchCursor, false, static_cast<std::int32_t>(fields.size()), true, work);
      if (result == engOK && lookupCursor && synchronize) Check(engine.SetToCursor(cursor_, searchCursor));
    } catch (...) {
      if (lookupCursor) ReleaseLookupCursor();
      engine.ForgetRecordBuffer(cursor_, work);
      throw;
    }
    if (lookupCursor) ReleaseLookupCursor();
    engine.ForgetRecordBuffer(cursor_, work);
    return result;
  }

  // The filter scan: one node a field, joined by AND.
  std::vector<TFieldDescriptor> descriptors(props.FieldCount);
  if (!descriptors.empty()) Check(engine.GetFieldDescriptors(cursor_, descriptors.data()));
  TFilterBlockBuilder b;
  TFilterBlockBuilder::Id root = -1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto number = static_cast<std::uint16_t>(fields[i]->FieldNo());
    std::uint16_t type = fdtString;
    for (const TFieldDescriptor& d : descriptors)
      if (d.FieldNumber == number) type = d.FieldType;
    const TVariant& v = values[i];
    const bool last = i + 1 == fields.size();
    TFilterBlockBuilder::Id node;
    if (v.IsBlank()) {
      node = b.Unary(TFilterOperator::IsNull, b.Field(number));
    } else {
      switch (type) {
        case fdtInt16:
        case fdtInt32:
        case fdtUInt16:
        case fdtUInt32:
        case fdtInt64:
        case fdtUInt64:
          node = b.Binary(TFilterOperator::Equal, b.Field(number), b.Int64(v.AsInt64()));
          break;
        case fdtFloat: node = b.Binary(TFilterOperator::Equal, b.Field(number), b.Float(v.AsDouble())); break;
        case fdtBoolean: node = b.Binary(TFilterOperator::Equal, b.Field(number), b.Boolean(v.AsBoolean())); break;
        case fdtDate:
        case fdtTime:
        case fdtTimestamp:
          node = b.Binary(TFilterOperator::Equal, b.Field(number),
                          b.DayCount(static_cast<TFilterDataType>(type), v.AsDateTime()));
          break;
        default: {
          const std::string text = v.AsString();
          if (partial && last && text.empty()) {
            // Every value begins with nothing.
            node = b.Unary(TFilterOperator::NotNull, b.Field(number));
            break;
          }
          const auto partialLength =
              static_cast<std::uint16_t>(partial && last ? std::min<std::size_t>(text.size(), 0xFFFF) : 0);
          node = b.Compare(TFilterOperator::Equal, caseInsensitive, partialLength, b.Field(number), b.Text(text));
          break;
        }
      }
    }
    root = root < 0 ? node : b.Binary(TFilterOperator::And, root, node);
  }
  const std::vector<std::uint8_t> block = b.Build(root);
  Check(engine.SetToBegin(cursor_));
  TmySQLFilter* filter = AddExpressionFilter(block);
  result = engine.ActivateFilter(cursor_, filter);
  if (result == engOK) result = engine.GetNextRecord(cursor_, 0, work, nullptr);
  engine.DropFilter(cursor_, filter);
  engine.ForgetRecordBuffer(cursor_, work);
  if (result != engOK && result != engAtEndOfTable && result != engAtBeginOfTable) Check(result);
  return result;
}

bool TmySQLDataSet::Locate(std::string_view keyFields, const TVariant& keyValues, TLocateOptions options) {
  CheckActive();
  DoBeforeScroll();
  const bool found = Search(keyFields, keyValues, true, options) == engOK;
  if (found) {
    Resync({rmExact, rmCenter});
    DoAfterScroll();
  }
  return found;
}

TVariant TmySQLDataSet::Lookup(std::string_view keyFields, const TVariant& keyValues, std::string_view resultFields) {
  CheckActive();
  TVariant result = TVariant::Null();
  if (Search(keyFields, keyValues, false, {}) != engOK) return result;
  TRecordBuffer work = searchRecord_.data();
  ClearCalcFields(work);
  GetCalcFields(work);
  const std::vector<TField*> fields = GetFieldList(resultFields);
  const TRecordBuffer saved = filterBuffer_;
  filterBuffer_ = work;
  const TDataSetState state = SetTempState(dsFilter);
  try {
    if (fields.size() == 1) {
      result = fields[0]->AsVariant();
    } else {
      std::vector<TVariant> values;
      for (TField* f : fields) values.push_back(f->AsVariant());
      result = TVariant::FromArray(std::move(values));
    }
  } catch (...) {
    RestoreState(state);
    filterBuffer_ = saved;
    throw;
  }
  RestoreState(state);
  filterBuffer_ = saved;
  return result;
}

// --- Block reading ---

void TmySQLDataSet::SetBlockReadSize(int value) {
  if (value > 0) {
    const bool wasReading = State() == dsBlockRead;
    TDataSet::SetBlockReadSize(value);
    if (wasReading || !Active() || State() != dsBrowse || Eof() || BufferCount() > 1) return;
    for (int i = 0; i < Fields().Count(); ++i) {
      const TFieldType t = Fields()[i].DataType();
      if (t == ftReference || t == ftDataSet) return;
    }
    UpdateCursorPos();
    Engine().SetProperty(cursor_, kCursorPropertyAfterChange, 1);
    // The block holds whole records only, at least one, and its size is worked out in 64 bits
    // so that no request, however large, makes it smaller than the count handed to the engine.
    const std::uint64_t record = std::max<std::size_t>(RecordBufferSize(), 1);
    std::uint64_t bytes = value == INT_MAX ? kLargestRequestBlockBytes : static_cast<std::uint64_t>(value) * record;
    bytes = std::min(bytes, std::max(kMaxBlockBytes, record));
    const std::uint64_t rows = std::max<std::uint64_t>(bytes / record, 1);
    blockCapacity_ = static_cast<std::int32_t>(std::min<std::uint64_t>(rows, INT_MAX));
    block_.assign(static_cast<std::size_t>(blockCapacity_) * record, 0);
    blockRows_ = blockIndex_ = blockCapacity_;
    blockTotal_ = 0;
    SetState(dsBlockRead);
    return;
  }
  TDataSet::SetBlockReadSize(0);
  if (State() != dsBlockRead) {
    LeaveBlockRead();
    return;
  }
  // Back to browsing on the row last delivered: a row of the block, the record shown before
  // any block was read, or the last record after the end.
  const bool readAny = blockTotal_ > 0;
  const bool onRow = readAny && blockIndex_ < blockRows_ && !Eof();
  if (onRow) {
    const std::uint8_t* row = block_.data() + static_cast<std::size_t>(blockIndex_) * RecordBufferSize();
    Engine().SetToBookmark(cursor_, row + cursor_->BookmarkOffset());
  }
  LeaveBlockRead();
  SetState(dsBrowse);
  CursorPosChanged();
  if (!readAny) UpdateCursorPos();
  if (onRow || !readAny) Resync({});
  else Last();
}

void TmySQLDataSet::LeaveBlockRead() {
  block_.clear();
  block_.shrink_to_fit();
  blockCapacity_ = blockRows_ = blockIndex_ = 0;
  blockTotal_ = 0;
}

bool TmySQLDataSet::BlockReadNext() {
  if (blockIndex_ + 1 < blockRows_) {
    ++blockIndex_;
    return true;
  }
  if (blockRows_ < blockCapacity_) return false;  // the short block was the last one
  std::int32_t count = blockCapacity_;
  const TEngineResult r = Engine().ReadBlock(cursor_, count, block_.data());
  if (r != engOK && r != engAtEndOfTable && r != engAtBeginOfTable) Check(r);
  count = std::clamp(count, 0, blockCapacity_);
  blockRows_ = count;
  blockIndex_ = count > 0 ? 0 : count;
  blockTotal_ += count;
  return count > 0;
}
