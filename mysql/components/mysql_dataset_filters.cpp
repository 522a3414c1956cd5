// TmySQLDataSet's record filters: the Filter text compiled into an engine expression filter,
// OnFilterRecord as an engine callback filter, switching them with Filtered, the framework's
// find-record searches and the local sort by SortFieldNames.
//
// Both filters live on the engine cursor while the dataset is open (exprFilter_, funcFilter_)
// and are active exactly while Filtered is set; a find-record search switches them on for its
// own duration. Changing a property while open replaces the engine filter and, when the change
// is visible, goes to the first record.
#include <cctype>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "mysql/components/mysql_database.h"
#include "mysql/components/mysql_dataset.h"
#include "platform/data/filter_compiler.h"

namespace {

// Field numbers and data types the compiler may name, taken from the cursor's descriptors.
std::vector<TFieldDescriptor> Descriptors(TmySQLEngine& engine, TNativeDataSet* cursor) {
  TCursorProperties props{};
  if (engine.GetCursorProperties(cursor, props) != engOK) return {};
  std::vector<TFieldDescriptor> d(props.FieldCount);
  if (!d.empty() && engine.GetFieldDescriptors(cursor, d.data()) != engOK) return {};
  return d;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

std::vector<std::uint8_t> TmySQLDataSet::CompileFilterText(const std::string& text, TFilterOptions options) const {
  const std::vector<TFieldDescriptor> descriptors = Descriptors(Engine(), cursor_);
  const TFieldDefs& defs = const_cast<TmySQLDataSet*>(this)->FieldDefs();
  auto lookup = [&](std::string_view name) -> std::optional<TFilterFieldRef> {
    for (int i = 0; i < defs.Count(); ++i) {
      if (!SameText(defs[i].Name, name)) continue;
      const int number = defs[i].FieldNo;
      for (const TFieldDescriptor& d : descriptors)
        if (d.FieldNumber == number) return TFilterFieldRef{static_cast<std::uint16_t>(number),
                                                            static_cast<TFilterDataType>(d.FieldType)};
    }
    return std::nullopt;
  };
  return CompileFilter(text, options, lookup);
}

TmySQLFilter* TmySQLDataSet::AddExpressionFilter(const std::vector<std::uint8_t>& block) {
  TmySQLFilter* filter = nullptr;
  Check(Engine().AddFilter(cursor_, this, nullptr, block.data(), filter));
  return filter;
}

TmySQLFilter* TmySQLDataSet::AddCallbackFilter() {
  // The engine hands over the record it is testing; field reads in the filter state take it.
  auto callback = [this](void*, const unsigned char* record, std::int32_t) -> std::uint16_t {
    bool accept = true;
    const TRecordBuffer saved = filterBuffer_;
    filterBuffer_ = const_cast<TRecordBuffer>(record);
    const TDataSetState state = SetTempState(dsFilter);
    try {
      if (OnFilterRecord()) OnFilterRecord()(*this, accept);
    } catch (const std::exception& error) {
      // Nobody above the engine's move could take it; the answer set so far stands.
      ShowException(error);
    } catch (...) {
      ShowException(std::runtime_error("Unknown exception in OnFilterRecord"));
    }
    RestoreState(state);
    filterBuffer_ = saved;
    return accept ? 1 : 0;
  };
  TmySQLFilter* filter = nullptr;
  Check(Engine().AddFilter(cursor_, this, callback, nullptr, filter));
  return filter;
}

void TmySQLDataSet::CreateFilters() {
  if (!Filter().empty()) exprFilter_ = AddExpressionFilter(CompileFilterText(Filter(), FilterOptions()));
  if (OnFilterRecord()) funcFilter_ = AddCallbackFilter();
  if (Filtered()) ActivateFilters();
}

void TmySQLDataSet::ForgetFilters() {
  if (cursor_ && Database() && Database()->ConnectionHandle()) {
    if (funcFilter_) Engine().DropFilter(cursor_, funcFilter_);
    if (exprFilter_) Engine().DropFilter(cursor_, exprFilter_);
  }
  funcFilter_ = exprFilter_ = nullptr;
}

void TmySQLDataSet::ActivateFilters() {
  if (exprFilter_ && Engine().ActivateFilter(cursor_, exprFilter_) != engOK) {
    Engine().DropFilter(cursor_, exprFilter_);
    exprFilter_ = nullptr;
    exprFilter_ = AddExpressionFilter(CompileFilterText(Filter(), FilterOptions()));
    Check(Engine().ActivateFilter(cursor_, exprFilter_));
  }
  if (funcFilter_ && Engine().ActivateFilter(cursor_, funcFilter_) != engOK) {
    Engine().DropFilter(cursor_, funcFilter_);
    funcFilter_ = nullptr;
    funcFilter_ = AddCallbackFilter();
    Check(Engine().ActivateFilter(cursor_, funcFilter_));
  }
}

void TmySQLDataSet::DeactivateFilters() {
  if (funcFilter_) Check(Engine().DeactivateFilter(cursor_, funcFilter_));
  if (exprFilter_) Check(Engine().DeactivateFilter(cursor_, exprFilter_));
}

void TmySQLDataSet::SetFilterText(const std::string& text) {
  if (!Active()) return TDataSet::SetFilterText(text);
  CheckBrowseMode();
  if (text != Filter()) {
    ReplaceExpressionFilter(text, FilterOptions());
    TDataSet::SetFilterText(text);
    if (Filtered() && exprFilter_) ActivateFilters();
  }
  if (Filtered()) First();
}

void TmySQLDataSet::SetFilterOptionsValue(TFilterOptions options) {
  if (!Active()) return TDataSet::SetFilterOptionsValue(options);
  CheckBrowseMode();
  if (options != FilterOptions()) {
    ReplaceExpressionFilter(Filter(), options);
    TDataSet::SetFilterOptionsValue(options);
    if (Filtered() && exprFilter_) ActivateFilters();
  }
  if (Filtered()) First();
}

void TmySQLDataSet::ReplaceExpressionFilter(const std::string& text, TFilterOptions options) {
  // Compiled first: text the compiler refuses leaves the old filter in place.
  std::vector<std::uint8_t> block;
  if (!text.empty()) block = CompileFilterText(text, options);
  TmySQLFilter* filter = block.empty() ? nullptr : AddExpressionFilter(block);
  if (Filtered()) {
    CursorPosChanged();
    ReleaseLookupCursor();
    Engine().SetToBegin(cursor_);
  }
  if (exprFilter_) Engine().DropFilter(cursor_, exprFilter_);
  exprFilter_ = filter;
}

void TmySQLDataSet::SetFilteredValue(bool value) {
  if (!Active()) return TDataSet::SetFilteredValue(value);
  CheckBrowseMode();
  if (value != Filtered()) {
    ReleaseLookupCursor();
    CursorPosChanged();
    Engine().SetToBegin(cursor_);
    if (value) ActivateFilters();
    else DeactivateFilters();
    TDataSet::SetFilteredValue(value);
  }
  First();
}

void TmySQLDataSet::SetOnFilterRecordValue(TFilterRecordEvent handler) {
  if (!Active()) return TDataSet::SetOnFilterRecordValue(std::move(handler));
  CheckBrowseMode();
  if (Filtered()) {
    CursorPosChanged();
    ReleaseLookupCursor();
    Engine().SetToBegin(cursor_);
  }
  if (funcFilter_) Engine().DropFilter(cursor_, funcFilter_);
  funcFilter_ = nullptr;
  const bool assigned = handler != nullptr;
  TDataSet::SetOnFilterRecordValue(std::move(handler));
  if (assigned) {
    funcFilter_ = AddCallbackFilter();
    if (Filtered()) ActivateFilters();
  }
  if (Filtered()) First();
}

bool TmySQLDataSet::FindRecord(bool restart, bool goForward) {
  CheckBrowseMode();
  DoBeforeScroll();
  SetFound(false);
  UpdateCursorPos();
  CursorPosChanged();
  const bool borrowFilters = !Filtered();
  if (borrowFilters) ActivateFilters();
  TEngineResult r = engOK;
  try {
    if (restart) Check(goForward ? Engine().SetToBegin(cursor_) : Engine().SetToEnd(cursor_));
    r = goForward ? Engine().GetNextRecord(cursor_, 0, nullptr, nullptr)
                  : Engine().GetPriorRecord(cursor_, 0, nullptr, nullptr);
  } catch (...) {
    if (borrowFilters) DeactivateFilters();
    throw;
  }
  if (borrowFilters) DeactivateFilters();
  if (r == engOK) {
    Resync({rmExact, rmCenter});
    SetFound(true);
  } else if (r != engAtEndOfTable && r != engAtBeginOfTable) {
    Check(r);
  }
  if (Found()) DoAfterScroll();
  return Found();
}

// --- Local sort ---

void TmySQLDataSet::SetSortFieldNames(const std::string& names) {
  if (names == sortFieldNames_) return;
  if (!Active()) {
    sortFieldNames_ = names;
    return;
  }
  CheckBrowseMode();
  const std::string old = sortFieldNames_;
  sortFieldNames_ = names;
  try {
    ApplySortFieldNames();
  } catch (...) {
    // An unknown name leaves the order it had.
    sortFieldNames_ = old;
    try {
      ApplySortFieldNames();
    } catch (...) {
    }
    throw;
  }
  First();
}

void TmySQLDataSet::ApplySortFieldNames() {
  if (!cursor_) return;
  const bool blank = sortFieldNames_.find_first_not_of(" \t\r\n") == std::string::npos;
  if (blank && !Active()) return;  // at open there is no order to undo
  cursor_->SetSortFieldNames(sortFieldNames_);
  CursorPosChanged();
  Engine().SetToBegin(cursor_);
}
