/*
 * Renders a trace as one tab-separated line: moment, application title, database, event, ok or
 * failed, statement and error, each text flattened so that no field holds a tab or a line break.
 */
#include "mysql/monitor/trace_line.h"

#include <cmath>
#include <cstdio>

#include "platform/db_errors.h"

namespace {

std::string MomentText(TDateTime moment) {
  // NaN or infinity cannot be decoded, so it prints "?" as an unconvertible moment does.
  if (!std::isfinite(moment)) return "?";
  try {
    const TDateParts date = DecodeDate(moment);
    const TTimeParts time = DecodeTime(moment);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", date.Year, date.Month, date.Day,
                  time.Hour, time.Minute, time.Second, time.MilliSecond);
    return text;
  } catch (const EConvertError&) {
    return "?";
  }
}

std::string OneLine(const std::string& text) {
  std::string line;
  line.reserve(text.size());
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == '\t') {
      // A run of breaks and tabs becomes a single space, never a leading one: "a\r\n\tb" gives "a
      // b".
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

std::string FormatTraceLine(const TMySQLTraceObject& trace) {
  std::string line = MomentText(trace.Moment);
  for (const std::string* field : {&trace.AppTitle, &trace.DatabaseText, &trace.EventText}) {
    line += '\t';
    line += OneLine(*field);
  }
  line += trace.Succeeded ? "\tok\t" : "\tfailed\t";
  line += OneLine(trace.StatementText);
  line += '\t';
  line += OneLine(trace.ErrorText);
  return line;
}
