/*
 * Checks the string list used for name=value parameters: name lookups that ignore letter case, and
 * splitting of text at CR, LF and CRLF. It covers the OnChanging hook, which vetoes a change by
 * throwing before anything is modified, with OnChange firing only after a change goes through. It
 * also covers copies that take the lines but not the hooks, and range checks on positions.
 */
#include "platform/string_list.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/db_errors.h"

namespace {

// Returns the lines as a vector so expectations can compare whole lists at once.
std::vector<std::string> Lines(const TStringList& list) { return list.Lines(); }

TEST(StringList, NameValueWritesReplaceInPlaceOrAppend) {
  TStringList params;
  params.SetValue("Port", "3306");
  params.SetValue("TIMEOUT", "30");
  params.SetValue("DatabaseName", "beleza");
  // The line keeps its place at index 0 but takes the new spelling, giving port=3307.
  params.SetValue("port", "3307");  // names ignore letter case
  params.SetValue("Host", "");      // an empty value is kept as a line
  EXPECT_EQ(Lines(params), (std::vector<std::string>{"port=3307", "TIMEOUT=30",
                                                     "DatabaseName=beleza", "Host="}));
  EXPECT_EQ(params.Values("PORT"), "3307");
  EXPECT_EQ(params.Values("Host"), "");
  EXPECT_EQ(params.IndexOfName("host"), 3);
  // A missing name reads as an empty value, so only IndexOfName tells it apart from the line
  // Host=.
  EXPECT_EQ(params.Values("UID"), "");
  EXPECT_EQ(params.IndexOfName("UID"), -1);
}

TEST(StringList, NameIsTheTextBeforeTheFirstEqualsSign) {
  TStringList list;
  list.Add("Host");          // no "=": no name
  list.Add("PWD=a=b");       // the value keeps later "="
  list.Add("=anonymous");    // an empty name
  EXPECT_EQ(list.IndexOfName("Host"), -1);
  EXPECT_EQ(list.Values("PWD"), "a=b");
  EXPECT_EQ(list.Names(1), "PWD");
  EXPECT_EQ(list.Names(0), "");
  EXPECT_EQ(list.IndexOfName(""), 2);
  // Whole-line lookup ignores letter case too.
  EXPECT_EQ(list.IndexOf("pwd=A=B"), 1);
}

TEST(StringList, TextSplitsAtEveryKindOfLineBreak) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\n\nb\r\n", {"a", "", "b"}},
      {"\n", {""}},
  };
  // A final line break ends the last line rather than starting an empty one, so a lone newline
  // gives exactly one empty line.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(Lines(list), c.lines);
  }
  TStringList list;
  list.SetText("select *\r\nfrom t");
  // Text joins the lines with LF and ends each one with it, even when the input used CRLF.
  EXPECT_EQ(list.Text(), "select *\nfrom t\n");
}

TEST(StringList, ChangingHandlerCanRefuseAChange) {
  TStringList list;
  list.Add("Port=3306");
  int changes = 0;
  bool locked = false;
  list.OnChanging = [&] {
    if (locked) throw EDatabaseError("Cannot perform this operation on an open database");
  };
  list.OnChange = [&] { ++changes; };

  list.SetValue("Host", "db");
  EXPECT_EQ(changes, 1);

  locked = true;
  // Each refused call leaves both the lines and the change count as they were.
  EXPECT_THROW(list.SetValue("Port", "1"), EDatabaseError);
  EXPECT_THROW(list.SetText("x"), EDatabaseError);
  EXPECT_THROW(list.Clear(), EDatabaseError);
  EXPECT_THROW(list.Delete(0), EDatabaseError);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"Port=3306", "Host=db"}));
  EXPECT_EQ(changes, 1);
}

TEST(StringList, CopiesTakeTheLinesButNotTheHandlers) {
  TStringList params;
  params.Add("Port=3306");
  params.OnChanging = [] { throw EDatabaseError("locked"); };

  // The copy starts without handlers, so its own changes are not refused.
  TStringList copy(params);
  copy.SetValue("UID", "root");  // the copy is free to change
  EXPECT_EQ(copy.Count(), 2);

  // Assignment asks the target's OnChanging first, and a refusal leaves its single line in place.
  EXPECT_THROW(params = copy, EDatabaseError);  // assignment goes through the target's check
  EXPECT_EQ(params.Count(), 1);
  params.OnChanging = nullptr;
  params = copy;
  EXPECT_EQ(Lines(params), Lines(copy));
}

TEST(StringList, PositionsOutsideTheListRaise) {
  TStringList list;
  list.Add("a");
  EXPECT_THROW(list[1], EListError);
  EXPECT_THROW(list[-1], EListError);
  EXPECT_THROW(list.Delete(1), EListError);
  EXPECT_THROW(list.Put(1, "x"), EListError);
  // Insert accepts positions up to Count, which appends, so 2 fails on a one-item list while 1
  // succeeds.
  EXPECT_THROW(list.Insert(2, "x"), EListError);
  list.Insert(1, "b");
  list.Insert(0, "z");
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"z", "a", "b"}));
  try {
    list.Delete(7);
    FAIL();
  } catch (const EListError& e) {
    // The message carries the offending index.
    EXPECT_STREQ(e.what(), "List index out of bounds (7)");
  }
}

}  // namespace
