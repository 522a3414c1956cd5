// Record filters of a cursor: TmySQLFilter (a callback or an expression block) and
// TFilterList, which owns a cursor's filters, switches them on and off and tests records.
//
// Wiring into the cursor (it owns one list and forwards to it):
//   TFilterList Filters;
//   // once, when the cursor is built:
//   Filters.SetFieldReader([this](int fieldNo, const unsigned char* record) {
//     const TFieldDescriptor& d = <descriptor of field fieldNo>;  // raise 10003 beyond them
//     return RecordFieldData(record, d.FieldType, d.FieldNumber, d.FieldOffset,
//                            d.FieldLength, d.NullOffset);
//   });
//   Filters.SetConnectionCharset([] { return <the process-wide connection character set>; });
//   // the facade's calls:
//   AddFilter(clientData, callback, block) -> Filters.AddFilter(clientData, callback, block)
//   DropFilter(f), ActivateFilter(f), DeactivateFilter(f) -> the same on Filters
//   FiltersActive -> Filters.FiltersActive(); FilterCount -> Filters.Count()
//   // moves and the filtered count:
//   while (Filters.FiltersActive() && !Filters.PassesFilters(record)) <move on>
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "mysql/engine/containers.h"
#include "mysql/engine/filter_expression.h"
#include "platform/object.h"

// The dataset component's record test: client data, the record, 0; non-zero keeps the record.
using TFilterCallback =
    std::function<std::uint16_t(void* clientData, const unsigned char* record, std::int32_t reserved)>;

class TFilterList;

class TmySQLFilter : public TObject {
 public:
  TFilterList* Owner() const { return owner_; }
  // The filter's own copy of the expression block, or none.
  const TFilterExpression* Expression() const { return expression_ ? &*expression_ : nullptr; }
  std::uint16_t ExpressionLength() const { return expression_ ? expression_->Length() : 0; }
  bool Active() const { return active_ != 0; }
  const TFilterCallback& Callback() const { return callback_; }
  void* ClientData() const { return clientData_; }
  // The record last evaluated.
  const unsigned char* Record() const { return record_; }

 private:
  friend class TFilterList;
  TmySQLFilter(TFilterList* owner, void* clientData, TFilterCallback callback,
               std::span<const unsigned char> expression);

  // The callback decides when there is one, else the expression; a filter with neither, or
  // any exception, rejects the record.
  bool Evaluate(const unsigned char* record, const TFilterEvaluation& evaluation) noexcept;

  TFilterList* owner_;
  std::optional<TFilterExpression> expression_;
  std::int32_t active_ = 0;  // -1 active, 0 inactive
  const unsigned char* record_ = nullptr;
  TFilterCallback callback_;
  void* clientData_ = nullptr;
};

class TFilterList {
 public:
  TFilterList() = default;
  TFilterList(const TFilterList&) = delete;
  TFilterList& operator=(const TFilterList&) = delete;

  // How expression filters read the fields of a record.
  void SetFieldReader(TFilterFieldReader reader) { fieldReader_ = std::move(reader); }
  // The connection's character set (code-page table id). While it differs from the
  // workstation ANSI code page's, compare nodes convert texts from OEM to ANSI first.
  // Without a source nothing is converted.
  void SetConnectionCharset(std::function<int()> charsetId) { connectionCharset_ = std::move(charsetId); }

  // Attaches a new inactive filter; an empty expression means none. Never fails.
  TmySQLFilter* AddFilter(void* clientData, TFilterCallback callback,
                          std::span<const unsigned char> expression);
  // The same with the block given by its address (its header gives its size), or nullptr.
  TmySQLFilter* AddFilter(void* clientData, TFilterCallback callback, const void* expression);

  // nullptr frees every filter; otherwise the filter is detached and freed when attached here.
  void DropFilter(TmySQLFilter* filter);
  // nullptr activates every filter; a filter not attached here raises EmySQLException 10050.
  void ActivateFilter(TmySQLFilter* filter);
  // nullptr deactivates every filter; a filter not attached here is left alone.
  void DeactivateFilter(TmySQLFilter* filter);

  // True while at least one attached filter is active.
  bool FiltersActive() const { return filtersActive_; }
  // True when no filter is active, else when every active filter keeps the record.
  bool PassesFilters(const unsigned char* record);

  int Count() const { return filters_.Count(); }
  TmySQLFilter* Items(int index) const;
  bool Contains(const TmySQLFilter* filter) const;

 private:
  void RecomputeFiltersActive();

  TContainer filters_;
  bool filtersActive_ = false;
  TFilterFieldReader fieldReader_;
  std::function<int()> connectionCharset_;
};
