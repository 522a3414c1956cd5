/*
 * Keeps a cursor's record filters in an owning container and tests records against the active
 * ones. A new filter starts inactive, and activation sets its active_ to -1. Each add, drop,
 * activate or deactivate recomputes the cached filtersActive_ flag, which PassesFilters checks
 * first. PassesFilters then asks each active filter in list order and stops at the first one that
 * rejects the record.
 */
#include "mysql/engine/record_filter.h"

#include "mysql/client/charsets.h"
#include "mysql/engine/engine_errors.h"

TmySQLFilter::TmySQLFilter(TFilterList* owner, void* clientData, TFilterCallback callback,
                           std::span<const unsigned char> expression)
    : owner_(owner), callback_(std::move(callback)), clientData_(clientData) {
  // An empty span leaves no expression, so a filter that also has no callback rejects every
  // record.
  if (!expression.empty()) expression_.emplace(expression);
}

bool TmySQLFilter::Evaluate(const unsigned char* record, const TFilterEvaluation& evaluation) noexcept {
  record_ = record;
  try {
    // A callback takes precedence; the expression is consulted only when there is no callback.
    if (callback_) return callback_(clientData_, record, 0) != 0;
    if (expression_) return expression_->Passes(evaluation);
  } catch (...) {
  }
  return false;
}

TmySQLFilter* TFilterList::AddFilter(void* clientData, TFilterCallback callback,
                                     std::span<const unsigned char> expression) {
  // The new filter is inactive because active_ defaults to 0, so adding it leaves filtersActive_
  // unchanged.
  auto* filter = new TmySQLFilter(this, clientData, std::move(callback), expression);
  filters_.Add(filter);
  RecomputeFiltersActive();
  return filter;
}

TmySQLFilter* TFilterList::AddFilter(void* clientData, TFilterCallback callback, const void* expression) {
  return AddFilter(clientData, std::move(callback), ExpressionBlockAt(expression));
}

void TFilterList::DropFilter(TmySQLFilter* filter) {
  if (!filter) {
    // nullptr clears the whole list in one step.
    filters_.Clear();
  } else if (Contains(filter)) {
    filters_.Remove(filter);
    // Removed from the list before it is deleted, so the container never holds a freed pointer.
    delete filter;
  }
  RecomputeFiltersActive();
}

void TFilterList::ActivateFilter(TmySQLFilter* filter) {
  if (!filter) {
    for (int i = 0; i < Count(); ++i) Items(i)->active_ = -1;
  } else {
    // An unknown filter raises on activate, while drop and deactivate silently ignore it.
    if (!Contains(filter)) throw EmySQLException(engInvalidFilter);
    filter->active_ = -1;
  }
  RecomputeFiltersActive();
}

void TFilterList::DeactivateFilter(TmySQLFilter* filter) {
  if (!filter) {
    for (int i = 0; i < Count(); ++i) Items(i)->active_ = 0;
  } else if (Contains(filter)) {
    filter->active_ = 0;
  }
  RecomputeFiltersActive();
}

bool TFilterList::PassesFilters(const unsigned char* record) {
  if (!filtersActive_) return true;
  // Built for the first expression filter only: callbacks need neither clock nor character set.
  std::optional<TFilterEvaluation> evaluation;
  // By position and with a fresh look each time: a callback may add or drop other filters.
  for (int i = 0; i < Count(); ++i) {
    TmySQLFilter* filter = Items(i);
    if (!filter->Active()) continue;
    if (!evaluation && filter->Expression()) {
      evaluation.emplace();
      evaluation->Record = record;
      evaluation->Fields = &fieldReader_;
      // The evaluation is built once per call, so every expression filter sees the same Now.
      evaluation->Now = Now();
      try {
        evaluation->OemToAnsiTexts =
            connectionCharset_ && connectionCharset_() != CharsetIdFromCodePage();
      } catch (...) {
        // If the character set cannot be read, the record is rejected.
        return false;
      }
    }
    // Callback filters met before any expression filter receive an empty evaluation.
    if (!filter->Evaluate(record, evaluation ? *evaluation : TFilterEvaluation{})) return false;
  }
  return true;
}

TmySQLFilter* TFilterList::Items(int index) const {
  return static_cast<TmySQLFilter*>(filters_.Items(index));
}

bool TFilterList::Contains(const TmySQLFilter* filter) const {
  return filter && filters_.IndexOf(filter) >= 0;
}

void TFilterList::RecomputeFiltersActive() {
  // Recomputed from scratch, so it stays true only while at least one attached filter is active.
  filtersActive_ = false;
  for (int i = 0; i < Count(); ++i) {
    if (Items(i)->Active()) filtersActive_ = true;
  }
}
