// Prints the rows of an engine cursor in the batch format, each value formatted from its
// field's logical type: numbers with ".", dates yyyy-mm-dd, times hh:nn:ss, date-times
// yyyy-mm-dd hh:nn:ss, booleans 1/0, strings and BLOBs as their bytes, blanks as NULL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "mysql/components/mysql_dataset.h"
#include "mysql/engine/mysql_engine.h"
#include "tools/mysqlq/batch_output.h"

// A field value of the component's format as batch text; nullopt for a type without one.
std::optional<std::string> FormatFieldValue(const TFieldDescriptor& field, const std::uint8_t* value);

// Reads the cursor from its current position to the end. A cursor without rows prints
// nothing, not even its header. Answers 0, or the result of the call that failed.
TEngineResult PrintCursor(TmySQLEngine& engine, TNativeDataSet* cursor, TBatchWriter& out, bool columnNames);

// The same for an open dataset component: its records from the current one to the end, or
// only the current one, read from the component's record buffers. Raises as the dataset does.
TEngineResult PrintDataSet(TmySQLDataSet& dataSet, TBatchWriter& out, bool columnNames, bool onlyCurrent);
