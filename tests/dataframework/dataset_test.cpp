// The dataset framework over an in-memory dataset: the buffer ring, navigation, editing and its
// events, failed posts, field conversions and limits, data sources and links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_dataset.h"
#include "platform/data/data_source.h"
#include "platform/data/params.h"

namespace {

// A dataset of n rows: id 1..n, name "row<i>".
void Fill(TMemoryDataSet& ds, int n) {
  // The id column is the one a post insists on (the required-field tests below fail without it);
  // name is sized 10, which is enough for "row" plus two digits.
  ds.AddColumn("id", ftInteger, 0, true);
  ds.AddColumn("name", ftString, 10);
  ds.AddColumn("born", ftDate);
  // Each row is passed as text cells in column order, and every row gets the same third cell for
  // born.
  for (int i = 1; i <= n; ++i) ds.AddRowText({std::to_string(i), "row" + std::to_string(i), "\x01"});
}

// A link that asks for a number of buffers, like a grid showing that many rows.
class TGridLink : public TDataLink {
 public:
  // The buffer count is requested before the link is attached; once it is linked and the dataset
  // opens, the dataset's BufferCount follows it.
  explicit TGridLink(int rows) { SetBufferCount(rows); }
  // Steps the link's active record through each buffered record and reads id through the dataset's
  // fields, which follow that active record. It then restores the saved index, so the dataset's
  // current record and the ActiveRecord read later by the caller are unchanged.
  std::vector<int> VisibleIds() {
    std::vector<int> ids;
    const int saved = ActiveRecord();
    for (int i = 0; i < RecordCount(); ++i) {
      SetActiveRecord(i);
      ids.push_back(DataSet()->FieldByName("id").AsInteger());
    }
    SetActiveRecord(saved);
    return ids;
  }
  // Incremented only by the two overrides below; tests reset them after opening so that attach and
  // open notifications are not counted.
  int changes = 0, scrolls = 0;

 protected:
  void DataSetChanged() override { ++changes; }
  void DataSetScrolled(int) override { ++scrolls; }
};

// Collects ids until a Next finds no further row and sets Eof, so the last row is included; if Eof
// is already true after First, the result is empty.
std::vector<int> WalkForward(TDataSet& ds) {
  std::vector<int> ids;
  for (ds.First(); !ds.Eof(); ds.Next()) ids.push_back(ds.FieldByName("id").AsInteger());
  return ids;
}

std::vector<int> WalkBackward(TDataSet& ds) {
  std::vector<int> ids;
  for (ds.Last(); !ds.Bof(); ds.Prior()) ids.push_back(ds.FieldByName("id").AsInteger());
  return ids;
}

// Inclusive in either direction: Range(1, 10) gives 1 up to 10, Range(10, 1) gives 10 down to 1,
// and from == to gives one element.
std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int i = from; from <= to ? i <= to : i >= to; from <= to ? ++i : --i) v.push_back(i);
  return v;
}

}  // namespace

TEST(DataSetNavigation, WalksBothWaysWithOneBufferAndWithMany) {
  // Covers rings smaller than the 10 rows, and 20, which is larger than the row count.
  for (int buffers : {1, 2, 3, 7, 20}) {
    SCOPED_TRACE(buffers);
    TMemoryDataSet ds;
    Fill(ds, 10);
    TDataSource source(&ds);
    TGridLink grid(buffers);
    grid.SetDataSource(&source);
    ds.Open();
    EXPECT_EQ(ds.BufferCount(), buffers);
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.FieldByName("id").AsInteger(), 1);
    EXPECT_EQ(WalkForward(ds), Range(1, 10));
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(WalkBackward(ds), Range(10, 1));
    EXPECT_TRUE(ds.Bof());
    // The grid's window always holds the current record and consecutive rows.
    ds.First();
    // MoveBy returns the rows actually moved: from row 1, 4 lands on id 5.
    EXPECT_EQ(ds.MoveBy(4), 4);
    EXPECT_EQ(ds.FieldByName("id").AsInteger(), 5);
    const std::vector<int> visible = grid.VisibleIds();
    // With 20 buffers only 10 rows exist, so the window holds min(buffers, 10) ids.
    ASSERT_EQ(static_cast<int>(visible.size()), std::min(buffers, 10));
    for (std::size_t i = 1; i < visible.size(); ++i) EXPECT_EQ(visible[i], visible[i - 1] + 1);
    // The grid's ActiveRecord is the current record's index inside its window.
    EXPECT_EQ(visible[static_cast<std::size_t>(grid.ActiveRecord())], 5);
    // From row 5, -100 can only move 4 rows, stops on row 1 and sets Bof; +100 from there moves 9
    // rows to row 10 and sets Eof.
    EXPECT_EQ(ds.MoveBy(-100), -4);
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.MoveBy(100), 9);
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.FieldByName("id").AsInteger(), 10);
  }
}

TEST(DataSetNavigation, EmptyDataSetAndBufferCountChangesWhileOpen) {
  TMemoryDataSet empty;
  Fill(empty, 0);
  empty.Open();
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_TRUE(empty.Bof());
  EXPECT_TRUE(empty.Eof());
  // On an empty dataset both flags are set, fields read as null, and AsString of a null gives "".
  EXPECT_TRUE(empty.FieldByName("name").IsNull());
  EXPECT_EQ(empty.FieldByName("name").AsString(), "");
  // Delete has no record to remove and raises; Next simply leaves Eof set.
  EXPECT_THROW(empty.Delete(), EDatabaseError);
  empty.Next();
  EXPECT_TRUE(empty.Eof());

  TMemoryDataSet ds;
  Fill(ds, 10);
  TDataSource source(&ds);
  ds.Open();
  // Moves from row 1 to row 7 before any link asks for a bigger ring.
  ds.MoveBy(6);
  TGridLink grid(4);
  grid.SetDataSource(&source);  // grows the ring around the current record
  EXPECT_EQ(ds.BufferCount(), 4);
  EXPECT_EQ(ds.FieldByName("id").AsInteger(), 7);
  grid.SetBufferCount(2);  // shrinks, keeping the current record
  EXPECT_EQ(ds.FieldByName("id").AsInteger(), 7);
  // Ring size does not change navigation: every row is still reached in order.
  EXPECT_EQ(WalkForward(ds), Range(1, 10));
}

TEST(DataSetBookmarks, GoBackToTheMarkedRecord) {
  TMemoryDataSet ds;
  Fill(ds, 30);
  TDataSource source(&ds);
  TGridLink grid(5);
  grid.SetDataSource(&source);
  ds.Open();
  ds.MoveBy(12);
  // Taken on row 13 (row 1 moved by 12).
  const TBookmark mark = ds.GetBookmark();
  ASSERT_FALSE(mark.empty());
  ds.Last();
  ds.GotoBookmark(mark);
  EXPECT_EQ(ds.FieldByName("id").AsInteger(), 13);
  // RecNo is 1-based and matches the id here because rows are filled in order.
  EXPECT_EQ(ds.RecNo(), 13);
  ds.Next();
  EXPECT_EQ(ds.FieldByName("id").AsInteger(), 14);
}

TEST(DataSetEditing, EventsInOrderAndValuesStored) {
  TMemoryDataSet ds;
  Fill(ds, 3);
  std::vector<std::string> log;
  // Returns a handler that records the label; the label pointer is copied into the inner lambda
  // and log is captured by reference.
  auto note = [&](const char* what) { return [&log, what](TDataSet&) { log.push_back(what); }; };
  ds.BeforeEdit = note("BeforeEdit");
  ds.AfterEdit = note("AfterEdit");
  ds.BeforePost = note("BeforePost");
  ds.AfterPost = note("AfterPost");
  ds.BeforeInsert = note("BeforeInsert");
  ds.OnNewRecord = [&](TDataSet& d) {
    log.push_back("OnNewRecord");
    d.FieldByName("id").SetAsInteger(99);
  };
  ds.AfterInsert = note("AfterInsert");
  ds.BeforeCancel = note("BeforeCancel");
  ds.AfterCancel = note("AfterCancel");
  ds.BeforeDelete = note("BeforeDelete");
  ds.AfterDelete = note("AfterDelete");
  ds.Open();

  // The current record becomes row 2, and it stays there through the post and cancel, so the
  // Insert below goes in before it.
  ds.Next();
  ds.Edit();
  EXPECT_EQ(ds.State(), dsEdit);
  ds.FieldByName("name").SetAsString("changed");
  EXPECT_TRUE(ds.Modified());
  ds.Post();
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.FieldByName("name").AsString(), "changed");

  ds.Edit();
  ds.FieldByName("name").SetAsString("dropped");
  // Cancel drops the unposted value and restores the one stored by the earlier Post.
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("name").AsString(), "changed");

  ds.Insert();  // before row 2
  EXPECT_EQ(ds.State(), dsInsert);
  EXPECT_EQ(ds.FieldByName("id").AsInteger(), 99);  // OnNewRecord ran
  ds.FieldByName("name").SetAsString("new");
  ds.Post();
  EXPECT_EQ(ds.FieldByName("name").AsString(), "new");
  EXPECT_EQ(WalkForward(ds), (std::vector<int>{1, 99, 2, 3}));

  ds.Last();
  ds.Delete();
  EXPECT_EQ(WalkForward(ds), (std::vector<int>{1, 99, 2}));

  // Append adds at the end whatever the current record is.
  ds.Append();
  ds.FieldByName("id").SetAsInteger(50);
  ds.Post();
  EXPECT_EQ(WalkForward(ds), (std::vector<int>{1, 99, 2, 50}));

  // Cancel fires only its own pair with no post events, Delete only its pair, and Append raises
  // the same insert sequence as Insert.
  const std::vector<std::string> expected = {
      "BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel",
      "BeforeInsert", "OnNewRecord", "AfterInsert", "BeforePost", "AfterPost", "BeforeDelete", "AfterDelete",
      "BeforeInsert", "OnNewRecord", "AfterInsert", "BeforePost", "AfterPost"};
  EXPECT_EQ(log, expected);
}

TEST(DataSetEditing, EditOfAnEmptyDataSetInsertsAndWritesOutsideEditRaise) {
  TMemoryDataSet ds;
  Fill(ds, 0);
  ds.Open();
  try {
    ds.FieldByName("name").SetAsString("x");
    FAIL() << "write in browse mode accepted";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Dataset not in edit or insert mode");
  }
  // Edit on an empty dataset switches to dsInsert instead of failing.
  ds.Edit();
  EXPECT_EQ(ds.State(), dsInsert);
  ds.FieldByName("id").SetAsInteger(1);
  ds.Post();
  EXPECT_EQ(ds.StoredRowCount(), 1);
}

TEST(DataSetEditing, FailedPostKeepsStateAndTypedValues) {
  TMemoryDataSet ds;
  Fill(ds, 2);
  ds.Open();
  ds.Edit();
  ds.FieldByName("name").SetAsString("typed");
  // The hook makes only the next post throw: state stays dsEdit and the typed value survives, so
  // the second Post succeeds unchanged.
  ds.FailNextPost = true;
  EXPECT_THROW(ds.Post(), EDatabaseError);
  EXPECT_EQ(ds.State(), dsEdit);
  EXPECT_EQ(ds.FieldByName("name").AsString(), "typed");
  ds.Post();  // the user corrects nothing and posts again
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.FieldByName("name").AsString(), "typed");

  ds.Insert();
  ds.FieldByName("name").SetAsString("newrow");
  // The missing required id fails the post on its own, without the hook; the insert and its typed
  // name are kept.
  EXPECT_THROW(ds.Post(), EDatabaseError);  // id is required
  EXPECT_EQ(ds.State(), dsInsert);
  EXPECT_EQ(ds.FieldByName("name").AsString(), "newrow");
  ds.FieldByName("id").SetAsInteger(7);
  ds.FailNextPost = true;
  int retries = 0;
  // With daRetry the handler is called once; the retried post succeeds and the stored rows go from
  // 2 to 3.
  ds.OnPostError = [&](TDataSet&, EDatabaseError&, TDataAction& action) {
    ++retries;
    action = daRetry;  // the second attempt goes through
  };
  ds.Post();
  EXPECT_EQ(retries, 1);
  EXPECT_EQ(ds.StoredRowCount(), 3);

  ds.FailNextDelete = true;
  // daAbort turns the delete failure into EAbort and leaves the row stored.
  ds.OnDeleteError = [](TDataSet&, EDatabaseError&, TDataAction& action) { action = daAbort; };
  EXPECT_THROW(ds.Delete(), EAbort);
  EXPECT_EQ(ds.StoredRowCount(), 3);
}

TEST(DataSetEditing, RequiredFieldMessageNamesTheLabel) {
  TMemoryDataSet ds;
  Fill(ds, 0);
  ds.Open();
  // The required-field message uses the display label, not the field name "id".
  ds.FieldByName("id").SetDisplayLabel("Código");
  ds.Insert();
  try {
    ds.Post();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Field 'Código' must have a value");
  }
}

TEST(DataSetEditing, ReadOnlyDataSetRefusesEdits) {
  TMemoryDataSet ds;
  Fill(ds, 1);
  // Set before Open; both Edit and Insert are refused and the state stays dsBrowse.
  ds.ReadOnlyData = true;
  ds.Open();
  EXPECT_THROW(ds.Edit(), EDatabaseError);
  EXPECT_THROW(ds.Insert(), EDatabaseError);
  EXPECT_EQ(ds.State(), dsBrowse);
}

TEST(Fields, ConversionsLimitsAndTexts) {
  TMemoryDataSet ds;
  ds.AddColumn("s", ftString, 5);
  ds.AddColumn("i", ftInteger);
  ds.AddColumn("si", ftSmallint);
  ds.AddColumn("big", ftLargeint);
  ds.AddColumn("f", ftFloat);
  ds.AddColumn("b", ftBoolean);
  ds.AddColumn("d", ftDate);
  ds.AddColumn("t", ftTime);
  ds.AddColumn("dt", ftDateTime);
  ds.Open();
  ds.Insert();
  TField& s = ds.FieldByName("s");
  s.SetAsString("12345");
  try {
    s.SetAsString("123456");
    FAIL() << "overlong value accepted";
  } catch (const EDatabaseError& e) {
    // The message gives both the actual length and the limit, and the rejected write leaves the
    // earlier value in place.
    EXPECT_STREQ(e.what(), "Value of field 's' is too long: 6 characters, at most 5");
  }
  EXPECT_EQ(s.AsString(), "12345");  // the old value stays
  // A string field's AsInteger parses its text; DisplayWidth equals the declared size.
  EXPECT_EQ(s.AsInteger(), 12345);
  EXPECT_EQ(s.DisplayWidth(), 5);

  TField& si = ds.FieldByName("si");
  // 40000 is outside the smallint range; -32768, the lower bound, is accepted from text.
  EXPECT_THROW(si.SetAsInteger(40000), EDatabaseError);
  si.SetAsString("-32768");
  EXPECT_EQ(si.AsInteger(), -32768);
  // Text with trailing non-digits is rejected, while empty text through SetText makes the field
  // null.
  EXPECT_THROW(ds.FieldByName("i").SetAsString("12a"), EDatabaseError);
  ds.FieldByName("i").SetText("");
  EXPECT_TRUE(ds.FieldByName("i").IsNull());
  // The value exceeds 2^53, which a double cannot hold exactly, so the equality shows the full
  // 64-bit value is kept.
  ds.FieldByName("big").SetAsLargeInt(9007199254740993LL);
  EXPECT_EQ(ds.FieldByName("big").AsLargeInt(), 9007199254740993LL);
  // A comma is accepted as the decimal separator: "2,5" reads back as 2.5.
  ds.FieldByName("f").SetAsString("2,5");
  EXPECT_DOUBLE_EQ(ds.FieldByName("f").AsFloat(), 2.5);
  ds.FieldByName("b").SetAsBoolean(true);
  EXPECT_EQ(ds.FieldByName("b").AsString(), "True");

  TField& d = ds.FieldByName("d");
  // Dates are shown as dd/mm/yyyy. ISO input is accepted too, 29 February is valid in 2024, and 30
  // February is rejected.
  d.SetText("31/12/1999");
  EXPECT_EQ(d.Text(), "31/12/1999");
  EXPECT_EQ(d.AsDateTime(), EncodeDate(1999, 12, 31));
  d.SetText("2024-02-29");
  EXPECT_EQ(d.DisplayText(), "29/02/2024");
  EXPECT_THROW(d.SetText("30/02/2024"), EDatabaseError);
  // Spaces with only the separators count as no date, so the field becomes null.
  d.SetText("  /  /    ");  // an empty masked box
  EXPECT_TRUE(d.IsNull());
  // Years at both ends of the range are printed with four digits.
  d.SetAsDateTime(EncodeDate(1, 1, 1));
  EXPECT_EQ(d.Text(), "01/01/0001");
  d.SetAsDateTime(EncodeDate(9999, 12, 31));
  EXPECT_EQ(d.Text(), "31/12/9999");
  ds.FieldByName("t").SetText("23:59:58");
  EXPECT_EQ(ds.FieldByName("t").Text(), "23:59:58");
  ds.FieldByName("dt").SetText("05/06/2021 07:08:09");
  EXPECT_EQ(ds.FieldByName("dt").Text(), "05/06/2021 07:08:09");
  // The variant form is ISO with the time, while Text keeps dd/mm/yyyy.
  EXPECT_EQ(ds.FieldByName("dt").AsVariant().AsString(), "2021-06-05 07:08:09");
  ds.FieldByName("dt").SetAsVariant(TVariant::Null());
  EXPECT_TRUE(ds.FieldByName("dt").AsVariant().IsNull());

  // The flag separates the two reads: DisplayText passes true and gets "#4", while Text passes
  // false and keeps "4".
  ds.FieldByName("i").OnGetText = [](TField& f, std::string& text, bool display) {
    if (display) text = "#" + text;
  };
  ds.FieldByName("i").SetAsInteger(4);
  EXPECT_EQ(ds.FieldByName("i").DisplayText(), "#4");
  EXPECT_EQ(ds.FieldByName("i").Text(), "4");
  // A throwing OnValidate vetoes the write, so the earlier 4 remains.
  ds.FieldByName("i").OnValidate = [](TField&) { throw EDatabaseError("vetoed"); };
  EXPECT_THROW(ds.FieldByName("i").SetAsInteger(5), EDatabaseError);
  EXPECT_EQ(ds.FieldByName("i").AsInteger(), 4);
  // An unknown name raises instead of returning an empty field.
  EXPECT_THROW(ds.FieldByName("nope"), EDatabaseError);
}

TEST(Fields, CalculatedFieldsFollowTheRecord) {
  TMemoryDataSet ds;
  Fill(ds, 3);
  // Only these two fields are declared, and FieldCount is 2 after Close.
  ds.AddField<TIntegerField>("id");
  ds.AddField<TIntegerField>("double_id", 0, fkCalculated);
  // Recalculated from the current record, including while editing: setting id to 10 gives 20, and
  // Cancel brings back 6 for id 3.
  ds.OnCalcFields = [](TDataSet& d) {
    d.FieldByName("double_id").SetAsInteger(d.FieldByName("id").AsInteger() * 2);
  };
  ds.Open();
  ds.Last();
  EXPECT_EQ(ds.FieldByName("double_id").AsInteger(), 6);
  ds.Edit();
  ds.FieldByName("id").SetAsInteger(10);
  EXPECT_EQ(ds.FieldByName("double_id").AsInteger(), 20);
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("double_id").AsInteger(), 6);
  ds.Close();
  EXPECT_EQ(ds.FieldCount(), 2);  // persistent fields stay after closing
}

TEST(DataLinks, EditBoxLinkAutoEditAndPendingTextOnPost) {
  TMemoryDataSet ds;
  Fill(ds, 2);
  TDataSource source(&ds);
  std::vector<TDataSetState> states;
  source.OnStateChange = [&](TDataSource& s) { states.push_back(s.State()); };
  int dataChanges = 0;
  source.OnDataChange = [&](TDataSource&, TField*) { ++dataChanges; };

  TFieldDataLink box;
  std::string shown, typed;
  // Field() is null once the dataset closes, so the box then shows "".
  box.OnDataChange = [&](TFieldDataLink& l) { shown = l.Field() ? l.Field()->Text() : ""; };
  // Called when a post collects the box's pending text, writing typed into the field before it is
  // stored.
  box.OnUpdateData = [&](TFieldDataLink& l) { l.Field()->SetText(typed); };
  // The name is set before the source and resolved to the dataset's field when it opens.
  box.SetFieldName("name");
  box.SetDataSource(&source);
  ds.Open();
  EXPECT_EQ(box.Field(), &ds.FieldByName("name"));
  EXPECT_EQ(shown, "row1");
  ds.Next();
  EXPECT_EQ(shown, "row2");

  // Typing: the box starts the edit and keeps its text until the post collects it.
  EXPECT_TRUE(box.Edit());
  EXPECT_EQ(ds.State(), dsEdit);
  typed = "typed";
  // Marks the box's text as pending, so the Post below calls OnUpdateData first and then
  // OnDataChange shows the stored "typed".
  box.Modified();
  ds.Post();
  EXPECT_EQ(ds.FieldByName("name").AsString(), "typed");
  EXPECT_EQ(shown, "typed");

  // Without AutoEdit, box.Edit returns false and the state does not change.
  source.AutoEdit = false;
  EXPECT_FALSE(box.Edit());
  EXPECT_EQ(ds.State(), dsBrowse);
  ds.Close();
  EXPECT_EQ(box.Field(), nullptr);
  // Open, edit, post and close each change the state once; the refused edit adds nothing.
  EXPECT_EQ(states, (std::vector<TDataSetState>{dsBrowse, dsEdit, dsBrowse, dsInactive}));
  EXPECT_GT(dataChanges, 2);
}

TEST(DataLinks, DisabledControlsGetOneChangeAfterwards) {
  TMemoryDataSet ds;
  Fill(ds, 5);
  TDataSource source(&ds);
  TGridLink grid(2);
  grid.SetDataSource(&source);
  ds.Open();
  grid.changes = grid.scrolls = 0;
  // While disabled, the grid gets no change or scroll calls. EnableControls then sends one
  // DataSetChanged, and the window ends on row 5.
  ds.DisableControls();
  ds.Next();
  ds.Next();
  ds.Last();
  EXPECT_EQ(grid.changes + grid.scrolls, 0);
  ds.EnableControls();
  EXPECT_EQ(grid.changes, 1);
  EXPECT_EQ(grid.VisibleIds().back(), 5);
}

TEST(DataLinks, MasterLinkFollowsTheMasterAndCircularLinksAreRefused) {
  TMemoryDataSet master, detail;
  Fill(master, 3);
  Fill(detail, 1);
  TDataSource masterSource(&master);
  TMasterDataLink link(&detail);
  std::vector<int> seen;
  int disabled = 0;
  // Fields() holds the master fields named by SetFieldNames; seen gets one id for the open and one
  // for each Next.
  link.OnMasterChange = [&] { seen.push_back(link.Fields().at(0)->AsInteger()); };
  link.OnMasterDisable = [&] { ++disabled; };
  link.SetFieldNames("id");
  detail.Open();
  link.SetDataSource(&masterSource);
  master.Open();
  master.Next();
  master.Next();
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  master.Close();
  EXPECT_EQ(disabled, 1);

  // Master chains: b follows a; a following b (directly or through c) would make a loop.
  struct TDetail : TMemoryDataSet {
    TDataSource* master = nullptr;
    TDataSource* GetDataSource() const override { return master; }
  } a, b, c;
  TDataSource sourceOfA(&a), sourceOfB(&b), sourceOfC(&c);
  b.master = &sourceOfA;
  c.master = &sourceOfB;
  // a cannot follow its own source, nor b's (b follows a), nor c's (c follows b, which follows a).
  for (TDataSource* source : {&sourceOfA, &sourceOfB, &sourceOfC}) {
    TMasterDataLink back(&a);
    try {
      back.SetDataSource(source);
      FAIL() << "circular link accepted";
    } catch (const EDatabaseError& e) {
      EXPECT_STREQ(e.what(), "Circular datalinks are not allowed");
    }
  }
  TMasterDataLink fine(&c);
  fine.SetDataSource(&sourceOfA);  // c already follows a through b; following a directly is no loop
  EXPECT_EQ(fine.DataSource(), &sourceOfA);
  // A source cannot show a dataset that follows that same source.
  TDataSource loop;
  c.master = &loop;
  // c would follow loop while loop shows c.
  EXPECT_THROW(loop.SetDataSet(&c), EDatabaseError);
  // Clears c's pointer to loop, which is destroyed before c at the end of the test.
  c.master = nullptr;
}

TEST(Streams, MemoryStreamReadsWritesAndSeeks) {
  TMemoryStream m;
  m.WriteString("hello world");
  EXPECT_EQ(m.Size(), 11);
  m.SetPosition(6);
  EXPECT_EQ(m.ReadAll(), "world");
  // Seek returns the new position: 11 - 5 = 6.
  EXPECT_EQ(m.Seek(-5, soEnd), 6);
  char b[3];
  m.ReadBuffer(b, 3);
  EXPECT_EQ(std::string(b, 3), "wor");
  // After reading 3 of the last 5 bytes only 2 remain, so a 3-byte ReadBuffer raises.
  EXPECT_THROW(m.ReadBuffer(b, 3), EStreamError);  // only two left
  // Truncates to the first five bytes.
  m.SetSize(5);
  m.SetPosition(0);
  EXPECT_EQ(m.ReadAll(), "hello");
  TMemoryStream copy;
  // m's position is at its end after ReadAll, yet a count of 0 still gives copy the same bytes as
  // m.
  copy.CopyFrom(m, 0);
  EXPECT_EQ(copy.Bytes(), m.Bytes());
}

TEST(Params, ByNameTypesAndValues) {
  TParams params;
  params.CreateParam(ftUnknown, "Nome");
  params.CreateParam(ftInteger, "id");
  // Names match case-insensitively, and a string value gives the ftUnknown param the type
  // ftString.
  params.ParamByName("nome").SetAsString("O'Brien");
  params.ParamByName("ID").SetValue(TVariant(5));
  EXPECT_EQ(params[0].DataType, ftString);
  EXPECT_EQ(params[1].DataType, ftInteger);
  EXPECT_EQ(params[1].AsInteger(), 5);
  EXPECT_THROW(params.ParamByName("x"), EDatabaseError);
  TParams other;
  other.CreateParam(ftUnknown, "id");
  // Values are copied by matching name, so other's "id" gets 5.
  other.AssignValues(params);
  EXPECT_EQ(other[0].AsInteger(), 5);
  other[0].Clear();
  EXPECT_TRUE(other[0].IsNull());
}

TEST(FieldDefs, IndexDefsFindByNameAndFields) {
  TIndexDefs defs;
  defs.Add("PRIMARY", "id", {ixPrimary, ixUnique});
  defs.Add("by_name", "name;city", {});
  defs.Add("by_name_ci", "name", {ixCaseInsensitive});
  // Index names also match case-insensitively.
  EXPECT_EQ(defs.Find("by_NAME").Fields, "name;city");
  EXPECT_THROW(defs.Find("nope"), EDatabaseError);
  // "NAME" matches by_name, whose first field is name. Asking for case-insensitive picks
  // by_name_ci, and city, which is not a first field, finds nothing.
  EXPECT_EQ(defs.GetIndexForFields("NAME", false)->Name, "by_name");
  EXPECT_EQ(defs.GetIndexForFields("name", true)->Name, "by_name_ci");
  EXPECT_EQ(defs.GetIndexForFields("city", false), nullptr);
  EXPECT_EQ(defs.FindIndexForFields("id").Name, "PRIMARY");
  // FindIndexForFields raises where GetIndexForFields returns null.
  EXPECT_THROW(defs.FindIndexForFields("city"), EDatabaseError);
  // Names are trimmed and empty entries between separators are dropped.
  EXPECT_EQ(SplitFieldNames(" a ; b;;c "), (std::vector<std::string>{"a", "b", "c"}));
}
