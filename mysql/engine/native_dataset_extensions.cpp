// The cursor's hooks for index ordering, the local sort and record filters. Until those
// exist a cursor has no indexes, no sort and no filters.
#include "mysql/engine/native_dataset.h"

bool TNativeDataSet::OpenOrdered() { return false; }

void TNativeDataSet::SelectDefaultIndex() {}

void TNativeDataSet::ApplyLocalSort() {}

bool TNativeDataSet::PassesFilters(std::uint8_t*) { return true; }
