// Filters, find-record searches, the local sort, Locate and Lookup over their three paths,
// and block reading of TmySQLDataSet, on a table of the private server.
#include <unistd.h>

#include <climits>
#include <stdexcept>

#include "mysql/components/mysql_query.h"
#include "tests/components/component_fixture.h"

namespace {

class SearchTest : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    if (!db_) return;
    table_ = "ss_" + std::to_string(getpid());
    Exec("DROP TABLE IF EXISTS " + table_);
    // id: the primary key (the table's order); code and name: indexes of their own; num: no
    // index. The engine's key lookup ignores letter case and compares text by prefix, so a
    // Locate by name must not take the index.
    Exec("CREATE TABLE " + table_ +
         " (id INT PRIMARY KEY, name VARCHAR(20), code INT, num INT, d DATE, KEY by_code (code), KEY by_name (name))");
    Exec("INSERT INTO " + table_ +
         " VALUES (1, 'Ana', 30, 300, '2024-01-02'), (2, 'bruno', 20, 200, NULL), (3, 'Carla', 10, 100, '2023-05-06'),"
         " (4, 'ana', 40, 400, '2024-01-02'), (5, 'O''Brien', 50, 500, NULL), (6, 'anabel', 60, 200, '2020-01-01')");
    ExceptionDisplayed.clear();
    TDataSet::ExceptionDisplay = [](const std::exception& e) { ExceptionDisplayed.push_back(e.what()); };
  }

  void TearDown() override {
    TDataSet::ExceptionDisplay = nullptr;
    if (db_) Exec("DROP TABLE IF EXISTS " + table_);
  }

  std::unique_ptr<TmySQLTable> Open() {
    auto t = Table(table_);
    t->Open();
    return t;
  }

  static inline std::vector<std::string> ExceptionDisplayed;
  std::string table_;
};

TEST_F(SearchTest, FiltersOnOffAndChangedWhileOpen) {
  auto t = Open();
  t->SetFilter("code > 15 and name <> 'bruno'");
  // Not filtered yet: nothing visible changes.
  EXPECT_EQ(Walk(*t, "id").size(), 6u);
  t->SetFiltered(true);
  EXPECT_EQ(Walk(*t, "id"), (std::vector<std::string>{"1", "4", "5", "6"}));
  EXPECT_EQ(t->RecordCount(), 4);
  t->SetFilter("d IS NULL");
  EXPECT_EQ(Walk(*t, "id"), (std::vector<std::string>{"2", "5"}));
  // Text the compiler cannot read leaves the old filter and text.
  EXPECT_THROW(t->SetFilter("name = = 'x'"), EDatabaseError);
  EXPECT_EQ(t->Filter(), "d IS NULL");
  EXPECT_EQ(Walk(*t, "id"), (std::vector<std::string>{"2", "5"}));
  t->SetFilter("name = 'ANA'");
  EXPECT_TRUE(Walk(*t, "id").empty());
  t->SetFilterOptions({foCaseInsensitive});
  EXPECT_EQ(Walk(*t, "id"), (std::vector<std::string>{"1", "4"}));
  t->SetFilter("name = 'ana*'");
  EXPECT_EQ(Walk(*t, "id"), (std::vector<std::string>{"1", "4", "6"}));
  t->SetFilterOptions({foCaseInsensitive, foNoPartialCompare});
  EXPECT_TRUE(Walk(*t, "id").empty());
  t->SetFilter("name = 'O''Brien'");
  EXPECT_EQ(Walk(*t, "id"), std::vector<std::string>{"5"});
  t->SetFiltered(false);
  EXPECT_EQ(Walk(*t, "id").size(), 6u);

  // Setting Filtered to the value it has still goes to the first record.
  t->Last();
  t->SetFiltered(false);
  EXPECT_EQ(t->FieldByName("id").AsString(), "1");

  // A filter set while closed applies at open.
  t->Close();
  t->SetFilterOptions({});
  t->SetFilter("num = 200");
  t->SetFiltered(true);
  t->Open();
  EXPECT_EQ(Walk(*t, "id"), (std::vector<std::string>{"2", "6"}));
}

TEST_F(SearchTest, OnFilterRecordThatRaisesIsShownAndKeepsItsAnswer) {
  auto t = Open();
  t->SetFiltered(true);
  t->SetOnFilterRecord([](TDataSet& ds, bool& accept) {
    const int id = ds.FieldByName("id").AsInteger();
    accept = id % 2 == 1;
    if (id == 3) throw std::runtime_error("row 3 is bad");
    if (id == 4) {
      accept = true;
      throw std::runtime_error("row 4 is bad");
    }
  });
  EXPECT_EQ(Walk(*t, "id"), (std::vector<std::string>{"1", "3", "4", "5"}));
  ASSERT_FALSE(ExceptionDisplayed.empty());
  EXPECT_EQ(ExceptionDisplayed.front(), "row 3 is bad");
  // Both filters together.
  t->SetFilter("code >= 30");
  EXPECT_EQ(Walk(*t, "id"), (std::vector<std::string>{"1", "4", "5"}));
  t->SetOnFilterRecord(nullptr);
  EXPECT_EQ(Walk(*t, "id"), (std::vector<std::string>{"1", "4", "5", "6"}));
}

TEST_F(SearchTest, FindRecordUsesTheFiltersEvenWhenNotFiltered) {
  auto t = Open();
  t->SetFilter("num = 200");
  ASSERT_FALSE(t->Filtered());
  ASSERT_TRUE(t->FindFirst());
  EXPECT_EQ(t->FieldByName("id").AsString(), "2");
  ASSERT_TRUE(t->FindNext());
  EXPECT_EQ(t->FieldByName("id").AsString(), "6");
  EXPECT_FALSE(t->FindNext());
  EXPECT_FALSE(t->Found());
  EXPECT_EQ(t->FieldByName("id").AsString(), "6");
  ASSERT_TRUE(t->FindPrior());
  EXPECT_EQ(t->FieldByName("id").AsString(), "2");
  ASSERT_TRUE(t->FindLast());
  EXPECT_EQ(t->FieldByName("id").AsString(), "6");
  // The dataset itself stays unfiltered.
  EXPECT_EQ(Walk(*t, "id").size(), 6u);
}

TEST_F(SearchTest, SortFieldNamesSortsTheHeldRows) {
  auto t = Open();
  t->SetSortFieldNames("num DESC, id");
  EXPECT_EQ(Walk(*t, "id"), (std::vector<std::string>{"5", "4", "1", "2", "6", "3"}));
  t->SetSortFieldNames("name DESC, id");
  EXPECT_EQ(Walk(*t, "name"), (std::vector<std::string>{"bruno", "anabel", "ana", "O'Brien", "Carla", "Ana"}));
  EXPECT_THROW(t->SetSortFieldNames("nosuch"), std::exception);
  EXPECT_EQ(t->SortFieldNames(), "name DESC, id");
  t->Close();
  t->SetSortFieldNames("code DESC");
  t->Open();
  EXPECT_EQ(Walk(*t, "id"), (std::vector<std::string>{"6", "5", "4", "1", "2", "3"}));
}

TEST_F(SearchTest, LocateFindsTheSameRecordOnEachPath) {
  auto t = Open();
  const struct {
    const char* what;
    std::string fields;
    TVariant values;
    std::string expectedId;
  } cases[] = {
      {"the current index (own cursor)", "id", TVariant(4), "4"},
      {"another index (lookup cursor)", "code", TVariant(40), "4"},
      {"no index (filter scan)", "num", TVariant(400), "4"},
      {"a value given as text", "code", TVariant(std::string("40")), "4"},
      {"two fields, a filter scan", "num;d", TVariant::FromArray({TVariant(200), TVariant::Null()}), "2"},
      {"an indexed field whose value repeats", "num", TVariant(200), "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    t->First();
    ASSERT_TRUE(t->Locate(c.fields, c.values, {}));
    EXPECT_EQ(t->FieldByName("id").AsString(), c.expectedId);
    EXPECT_FALSE(t->Locate(c.fields, c.fields == "num;d" ? TVariant::FromArray({TVariant(1), TVariant(2)})
                                                         : TVariant(12345),
                           {}));
    EXPECT_EQ(t->FieldByName("id").AsString(), c.expectedId);
  }
  // A filter in force hides rows from every path.
  t->SetFilter("num <> 400");
  t->SetFiltered(true);
  EXPECT_FALSE(t->Locate("id", TVariant(4), {}));
  EXPECT_FALSE(t->Locate("code", TVariant(40), {}));
  ASSERT_TRUE(t->Locate("code", TVariant(50), {}));
  EXPECT_EQ(t->FieldByName("id").AsString(), "5");
  t->SetFiltered(false);
  // In a row window the match must lie inside it, whichever path finds it.
  t->Close();
  t->Offset = 2;
  t->Limit = 3;
  t->Open();
  EXPECT_FALSE(t->Locate("code", TVariant(20), {}));
  ASSERT_TRUE(t->Locate("code", TVariant(40), {}));
  EXPECT_EQ(t->FieldByName("id").AsString(), "4");
  EXPECT_FALSE(t->Locate("id", TVariant(6), {}));
  t->Close();
  t->Offset = 0;
  t->Limit = -1;
  t->Open();
  // Another order: the lookup cursor and the scan agree with it.
  t->SetIndexName("by_code");
  ASSERT_TRUE(t->Locate("id", TVariant(3), {}));
  EXPECT_EQ(t->FieldByName("code").AsString(), "10");
  t->Next();
  EXPECT_EQ(t->FieldByName("id").AsString(), "2");
}

TEST_F(SearchTest, LocateOnTextHonoursCaseAndPartialKeys) {
  auto t = Open();
  const struct {
    std::string value;
    TLocateOptions options;
    const char* expectedId;  // nullptr: not found
  } cases[] = {
      {"ana", {}, "4"},
      {"ANA", {}, nullptr},
      {"ANA", {loCaseInsensitive}, "1"},
      {"anab", {loPartialKey}, "6"},
      {"ANAB", {loPartialKey}, nullptr},
      {"ANAB", {loPartialKey, loCaseInsensitive}, "6"},
      {"car", {}, nullptr},
      {"O'Brien", {}, "5"},
      {"%", {loPartialKey}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const bool found = t->Locate("name", TVariant(c.value), c.options);
    EXPECT_EQ(found, c.expectedId != nullptr);
    if (found && c.expectedId) {
      EXPECT_EQ(t->FieldByName("id").AsString(), c.expectedId);
    }
  }
}

TEST_F(SearchTest, LookupAnswersValuesWithoutMovingTheRecord) {
  auto t = Open();
  t->Next();
  t->Next();
  ASSERT_EQ(t->FieldByName("id").AsString(), "3");
  TVariant v = t->Lookup("code", TVariant(50), "name");
  EXPECT_EQ(v.AsString(), "O'Brien");
  v = t->Lookup("num", TVariant(100), "id;name");
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.Elements()[0].AsInt64(), 3);
  EXPECT_EQ(v.Elements()[1].AsString(), "Carla");
  EXPECT_TRUE(t->Lookup("id", TVariant(99), "name").IsNull());
  EXPECT_EQ(t->FieldByName("id").AsString(), "3");
  t->Next();
  EXPECT_EQ(t->FieldByName("id").AsString(), "4");
}

TEST_F(SearchTest, BlockReadingDeliversEveryRowOnce) {
  for (const int size : {1, 2, 4, 100, 1 << 30, INT_MAX}) {
    SCOPED_TRACE(size);
    auto t = Open();
    std::vector<std::string> seen{t->FieldByName("id").AsString()};
    t->SetBlockReadSize(size);
    ASSERT_EQ(t->State(), dsBlockRead);
    for (t->Next(); !t->Eof(); t->Next()) seen.push_back(t->FieldByName("id").AsString() + t->FieldByName("name").AsString());
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2bruno", "3Carla", "4ana", "5O'Brien", "6anabel"}));
    t->SetBlockReadSize(0);
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_EQ(t->FieldByName("id").AsString(), "6");
  }
  // The count handed to the engine is what the block holds: the largest request gets a
  // 64 KiB block, other huge ones are capped, and never fewer than one row.
  {
    auto t = Open();
    TCursorProperties props{};
    ASSERT_EQ(t->Engine().GetCursorProperties(t->Handle(), props), engOK);
    const int record = props.RecordBufferSize;
    const struct {
      int requested, rows;
    } sizes[] = {{1, 1}, {3, 3}, {INT_MAX, 65536 / record}, {1 << 30, (16 << 20) / record}};
    for (const auto& c : sizes) {
      SCOPED_TRACE(c.requested);
      t->First();
      t->SetBlockReadSize(c.requested);
      EXPECT_EQ(t->BlockCapacity(), c.rows);
      t->SetBlockReadSize(0);
      EXPECT_EQ(t->FieldByName("id").AsString(), "1");
    }
  }
  // Leaving in the middle goes back to browsing on the row last shown.
  auto t = Open();
  t->SetBlockReadSize(3);
  t->Next();
  t->Next();
  EXPECT_EQ(t->FieldByName("id").AsString(), "3");
  t->SetBlockReadSize(0);
  EXPECT_EQ(t->FieldByName("id").AsString(), "3");
  t->Next();
  EXPECT_EQ(t->FieldByName("id").AsString(), "4");
}

}  // namespace
