// Moving values between a result row, a record buffer and the dataset component: filling
// a field from the row's text, and reading and writing a field in the component's format.
// The field must be attached to the record buffer first.
#pragma once

#include <cstdint>

#include "mysql/engine/field_descriptors.h"

// Fills the attached field from the row's value (nullptr for SQL NULL) and clears its
// changed flag. BLOB slots are left without a private copy. A DATE, TIME or DATETIME
// the field cannot hold (an invalid date, a TIME beyond a day or negative) is blank.
void FillFieldFromRow(TmySQLField& field, const char* value, std::uint32_t length);

// Copies the field's value into `value` in the component's format; false when the value
// is blank (null, absent, a type without a conversion, or a failed conversion). `value`
// must hold FieldLength bytes.
bool ReadFieldValue(const TmySQLField& field, void* value);

// Stores a value given in the component's format (the inverse of ReadFieldValue), or marks
// the field null when `value` is nullptr; the field counts as changed in both cases.
void WriteFieldValue(TmySQLField& field, const void* value);
