// The cursor's record filters: it owns a filter list and keeps FiltersActive in step with it.
#include "mysql/engine/filter_field_value.h"
#include "mysql/engine/native_dataset.h"
#include "mysql/engine/text_translation.h"

TmySQLFilter* TNativeDataSet::AddFilter(void* clientData, TFilterCallback callback, const void* expression) {
  // Expressions read fields through the cursor's descriptors; beyond them the read raises
  // and the record fails the filter.
  Filters.SetFieldReader([this](int fieldNumber, const unsigned char* record) {
    const TFieldDescriptor& d = FieldAt(fieldNumber).Descriptor;
    return RecordFieldData(record, d.FieldType, d.FieldNumber, d.FieldOffset, d.FieldLength, d.NullOffset);
  });
  // Read at every evaluation: the components change it after each connect.
  Filters.SetConnectionCharset([] { return ConnectionCharacterSet(); });
  TmySQLFilter* filter = Filters.AddFilter(clientData, std::move(callback), expression);
  FiltersActive = Filters.FiltersActive();
  return filter;
}

void TNativeDataSet::DropFilter(TmySQLFilter* filter) {
  Filters.DropFilter(filter);
  FiltersActive = Filters.FiltersActive();
}

void TNativeDataSet::ActivateFilter(TmySQLFilter* filter) {
  Filters.ActivateFilter(filter);
  FiltersActive = Filters.FiltersActive();
}

void TNativeDataSet::DeactivateFilter(TmySQLFilter* filter) {
  Filters.DeactivateFilter(filter);
  FiltersActive = Filters.FiltersActive();
}

bool TNativeDataSet::PassesFilters(std::uint8_t* record) { return !record || Filters.PassesFilters(record); }
