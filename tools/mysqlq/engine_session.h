// mysqlq through the access engine: connects with the engine facade, runs each statement
// as an engine statement (or opens a table cursor) and prints the rows read from it.
#pragma once

#include <string>
#include <vector>

#include "tools/mysqlq/batch_output.h"
#include "tools/mysqlq/options.h"

// Answers the exit status; errors print "ERROR <number>: <message>" on stderr.
// reportConnection prints the connection report after connecting.
int RunThroughEngine(const TQueryToolOptions& options, const std::vector<std::string>& statements,
                     bool reportConnection, TBatchWriter& out);
