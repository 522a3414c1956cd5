// Error lines of the query tool on stderr, for the wire client, the engine and the components
// alike: "ERROR <number>: <message>", or "ERROR: <message>" when there is no number.
#pragma once

#include <string>

#include "mysql/engine/engine_errors.h"
#include "tools/mysqlq/batch_output.h"

// Flushes what was printed so far, writes the line and answers the exit status 1.
int ReportError(TBatchWriter& out, int number, const std::string& message);

// A failure of an engine call: native errors with the server's or client's number and text,
// else the engine's code and text (with the name or text it carried).
int ReportEngineFailure(TBatchWriter& out, TEngineResult code, const TEngineLastError& last);
