// One trace as a monitor shows it on one line: time, application title, database,
// event, success, statement text and error text, separated by tabs.
#pragma once

#include <string>

#include "mysql/monitor/monitor_publisher.h"

// Line breaks inside texts become spaces (other control characters arrive spelt out
// as "#$09" and the like), so the line stays one line and tabs only separate fields.
std::string FormatTraceLine(const TMySQLTraceObject& trace);
