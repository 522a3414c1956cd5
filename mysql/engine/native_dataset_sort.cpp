// The cursor's local sort: held rows ordered by a list of field names, again after every
// open and re-query.
#include "mysql/engine/local_sort.h"
#include "mysql/engine/native_dataset.h"

void TNativeDataSet::SetSortFieldNames(std::string_view text) {
  SortFields.clear();
  SortDescending.clear();
  if (!Result) EnsureFieldDescriptors();
  if (!Result) return;
  const TSortColumns columns = ParseSortFieldNames(text, *Result);
  SortFields = columns.Positions;
  SortDescending = columns.Descending;
  ApplyLocalSort();
}

void TNativeDataSet::ApplyLocalSort() {
  if (!Result || SortFields.empty() || SortFields.size() != SortDescending.size()) return;
  SortStoredRows(*Result, TSortColumns{SortFields, SortDescending});
}
