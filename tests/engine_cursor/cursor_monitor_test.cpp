// The traces a cursor sends to the SQL monitor: one per execution, one per fetch move,
// none for positioning by row number.
#include <gtest/gtest.h>

#include <mutex>

#include "cursor_support.h"
#include "mysql/monitor/monitor_hook.h"

namespace {

using namespace curtest;

// Claims one monitor and wants every category, so every trace reaches Publish. The vector and
// mutex are shared so the test can still read them after ownership moves to the hook. Publish and
// the reader lock the same mutex.
class Recorder : public TMonitorPublisher {
 public:
  std::int32_t MonitorCount() const override { return 1; }
  bool CategoryWanted(TTraceCategory) const override { return true; }
  void Publish(TMySQLTraceObject trace) override {
    std::lock_guard lock(*mutex);
    traces->push_back(std::move(trace));
  }
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  std::shared_ptr<std::vector<TMySQLTraceObject>> traces = std::make_shared<std::vector<TMySQLTraceObject>>();
};

TEST(CursorMonitor, ExecutionsAndFetchesAreTraced) {
  REQUIRE_TEST_SERVER(srv);
  auto connection = Connected(*srv);
  RunSql(*connection, {"DROP TABLE IF EXISTS cur_mon", "CREATE TABLE cur_mon (id INT)",
                       "INSERT INTO cur_mon VALUES (1), (2), (3)"});
  auto recorder = std::make_unique<Recorder>();
  auto traces = recorder->traces;
  auto mutex = recorder->mutex;
  MonitorHook()->AttachPublisher(std::move(recorder));

  // Opening the table must trace two executions. Each GetNextRecord must add a Fetch with its row
  // index, and SetToRecordNumber must add nothing.
  TNativeDataSet* cursor = connection->CreateTableCursor("cur_mon", "", 0, -1);
  auto record = NewRecord(*cursor);
  cursor->GetNextRecord(0, record.data(), nullptr);
  cursor->GetNextRecord(0, record.data(), nullptr);
  cursor->SetToRecordNumber(3);
  // Detaching before reading stops any further traces from arriving.
  MonitorHook()->AttachPublisher(nullptr);

  std::lock_guard lock(*mutex);
  std::vector<std::string> seen;
  for (const TMySQLTraceObject& t : *traces) {
    if (t.Category == TTraceCategory::Execute || t.Category == TTraceCategory::Fetch)
      seen.push_back(t.EventText + " " + t.StatementText);
  }
  const std::vector<std::string> expected = {"Execute cur_mon", "Execute cur_mon", "Fetch cur_mon: Row # 0\r\n",
                                             "Fetch cur_mon: Row # 1\r\n"};
  EXPECT_EQ(seen, expected);
}

}  // namespace
