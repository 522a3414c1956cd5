// Trace texts as they go into the shared blocks, and a trace as one viewer line.
#include <gtest/gtest.h>

#include "mysql/monitor/monitor_layout.h"
#include "mysql/monitor/trace_format.h"
#include "mysql/monitor/trace_line.h"
#include "platform/date_time.h"

namespace {

// Bytes below 32, NUL included, become "#$" followed by two uppercase hex digits. CR and LF are
// the only exceptions. NUL needs a string built with an explicit length of 3.
TEST(TraceFormat, ControlCharactersAreSpeltOutExceptLineBreaks) {
  const struct {
    std::string text, escaped;
  } cases[] = {
      {"SELECT\t1", "SELECT#$091"},
      {"a\r\nb\nc\rd", "a\r\nb\nc\rd"},
      {std::string("x\0y", 3), "x#$00y"},
      {"\x01\x1f\x1b", "#$01#$1F#$1B"},
      {" ~\x7f\xc3\xa7", " ~\x7f\xc3\xa7"},  // 32 and up, UTF-8 bytes included, pass unchanged
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeTraceText(c.text), c.escaped) << c.escaped;
}

// The cases show pieces of 2002 bytes. A text up to 2002 bytes stays whole; a longer one keeps
// what is left after its whole pieces. So 2003 keeps 1, 4100 keeps 96, and 4004, an exact
// multiple, keeps a full 2002.
TEST(TraceFormat, LongTextsLeaveTheirLastPiece) {
  std::string text;
  for (int i = 0; i < 4100; ++i) text += static_cast<char>('a' + i % 26);
  const struct {
    std::size_t length, kept;
  } cases[] = {{0, 0}, {1, 1}, {2001, 2001}, {2002, 2002}, {2003, 1}, {4004, 2002}, {4100, 96}};
  for (const auto& c : cases) {
    const std::string_view whole(text.data(), c.length);
    const std::string_view piece = LastTracePiece(whole, kMonitorTextPiece);
    EXPECT_EQ(piece.size(), c.kept) << c.length;
    EXPECT_EQ(piece, whole.substr(c.length - c.kept)) << c.length;
  }
}

// A title longer than kMonitorTitleRoom is cut to that length; a shorter one passes unchanged.
TEST(TraceFormat, TitleKeepsItsStartWithinTheTitleRoom) {
  const std::string longTitle(3000, 'T');
  EXPECT_EQ(TitleForBlock(longTitle).size(), kMonitorTitleRoom);
  EXPECT_EQ(TitleForBlock("cadastro"), "cadastro");
}

// The line holds the moment with milliseconds, then title, database, event, "ok" or "failed",
// statement and error, separated by tabs. A trailing CR LF is dropped, and each inner CR LF or LF
// becomes one space.
TEST(TraceLine, OneLineOfTabSeparatedFields) {
  TMySQLTraceObject trace;
  trace.Moment = EncodeDate(2024, 3, 9) + EncodeTime(14, 5, 6, 78);
  trace.AppTitle = "cadastro";
  trace.DatabaseText = "loja";
  trace.EventText = "Fetch";
  trace.Succeeded = 1;
  trace.StatementText = "Query: Row # 7\r\n";
  EXPECT_EQ(FormatTraceLine(trace), "2024-03-09 14:05:06.078\tcadastro\tloja\tFetch\tok\tQuery: Row # 7\t");

  trace.EventText = "Execute";
  trace.Succeeded = 0;
  trace.StatementText = "SELECT a,\r\n  b\nFROM t";
  trace.ErrorText = "Unknown column 'b'";
  // A Moment that cannot be a date prints as "?" instead of failing.
  trace.Moment = -1e300;  // not a date: shown, not fatal
  EXPECT_EQ(FormatTraceLine(trace), "?\tcadastro\tloja\tExecute\tfailed\tSELECT a,   b FROM t\tUnknown column 'b'");
}

}  // namespace
