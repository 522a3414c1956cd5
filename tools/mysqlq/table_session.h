// mysqlq --table: the table read through the data-access components (a TmySQLTable on a
// TmySQLDatabase), with the component's Filter, SortFieldNames and Locate.
#pragma once

#include "tools/mysqlq/batch_output.h"
#include "tools/mysqlq/options.h"

// Answers the exit status. Engine errors print "ERROR <number>: <message>", other errors
// "ERROR: <message>", and a Locate without a match "not found", all on stderr with status 1.
int RunTableThroughComponents(const TQueryToolOptions& options, bool reportConnection, TBatchWriter& out);
