// Local files go to the server only for the statement's own LOAD DATA LOCAL
// INFILE: any other request (a hostile server answering SELECT 1 with one, a
// different file, or local files turned off) is refused, nothing is read, and
// the connection stays usable.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fake_server.h"
#include "mysql/client/client_errors.h"
#include "mysql/client/local_infile.h"
#include "mysql/client/mysql_client.h"
#include "mysql/client/mysql_result.h"
#include "test_server.h"

namespace {

using testsupport::FakeServer;
using Names = std::vector<std::string>;

TEST(LocalInfileNames, OnlyTheFileNamesOfLoadDataLocalStatements) {
  using namespace std::string_literals;
  struct Case {
    const char* sql;
    bool backslashEscapes;
    Names expected;
  } cases[] = {
      {"LOAD DATA LOCAL INFILE '/tmp/a.txt' INTO TABLE t", true, {"/tmp/a.txt"}},
      {"  load data low_priority local infile \"/tmp/b\" into table t", true, {"/tmp/b"}},
      {"LOAD DATA CONCURRENT LOCAL INFILE '/tmp/c' INTO TABLE t", true, {"/tmp/c"}},
      {"LOAD XML LOCAL INFILE '/tmp/d.xml' INTO TABLE t", true, {"/tmp/d.xml"}},
      {"/* note */ LOAD -- x\n DATA # y\n LOCAL INFILE 'e' INTO TABLE t", true, {"e"}},
      {"LOAD DATA LOCAL INFILE 'a'; SELECT 1; LOAD DATA LOCAL INFILE 'b' INTO TABLE t", true, {"a", "b"}},
      // Escapes decoded as the server decodes them, in either mode.
      {"LOAD DATA LOCAL INFILE 'it''s\\n\\\\x\\'y' INTO TABLE t", true, {"it's\n\\x'y"}},
      {"LOAD DATA LOCAL INFILE 'C:\\dir\\' INTO TABLE t", false, {"C:\\dir\\"}},
      {"LOAD DATA LOCAL INFILE 'it''s' INTO TABLE t", false, {"it's"}},
      // Not a local load: the server reads its own file, or the statement is something else.
      {"LOAD DATA INFILE '/etc/passwd' INTO TABLE t", true, {}},
      {"SELECT 1", true, {}},
      {"SELECT 'LOAD DATA LOCAL INFILE ''/etc/passwd''' ", true, {}},
      {"SELECT 'x; LOAD DATA LOCAL INFILE \\'/etc/passwd\\''", true, {}},
      {"SELECT \"; LOAD DATA LOCAL INFILE '/etc/passwd'\"", true, {}},
      {"SELECT `;LOAD DATA LOCAL INFILE '/etc/passwd'` FROM t", true, {}},
      {"/* ; LOAD DATA LOCAL INFILE '/etc/passwd' */ SELECT 1", true, {}},
      {"SELECT 1 -- ; LOAD DATA LOCAL INFILE '/etc/passwd'", true, {}},
      {"SELECT 1 # ; LOAD DATA LOCAL INFILE '/etc/passwd'", true, {}},
      {"DO 1, LOAD DATA LOCAL INFILE '/etc/passwd'", true, {}},
      // Under NO_BACKSLASH_ESCAPES the backslash does not hide the quote.
      {"SELECT 'a\\'; LOAD DATA LOCAL INFILE '/f' INTO TABLE t", false, {"/f"}},
      {"SELECT 'a\\'; LOAD DATA LOCAL INFILE '/f' INTO TABLE t", true, {}},
      {"LOAD DATA LOCAL INFILE", true, {}},
      {"LOAD DATA LOCAL INFILE 'unclosed", true, {"unclosed"}},
      {"", true, {}},
  };
  // LocalInfileNames returns every file named by a LOAD DATA or LOAD XML LOCAL statement. Names
  // inside strings, quoted identifiers and comments are ignored. backslashEscapes chooses whether
  // a backslash escapes inside quotes, which decides where a string ends.
  for (const Case& c : cases) EXPECT_EQ(LocalInfileNames(c.sql, c.backslashEscapes), c.expected) << c.sql;
}

// 0xFB followed by the file name is how the server asks for a local file.
std::string LocalFileRequest(const std::string& name) { return "\xFB" + name; }

// A scripted server that answers the first statement with a request for
// `requested`, then answers a ping.
struct RequestingServer {
  // Script order: a greeting, then OK for the login. The first query is answered with the file
  // request. The script then reads one packet, or two when the file is expected (its contents and
  // the empty packet that ends them). It sends an OK whose sequence number follows those reads, 4
  // or 3. A ping is answered last.
  explicit RequestingServer(const std::string& requested, bool fileExpected) {
    server.SendPacket(0, testsupport::Greeting({})).ReadPacket().SendPacket(2, testsupport::OkPayload());
    server.ReadPacket().SendPacket(1, LocalFileRequest(requested));
    // The client's answer: the file's packets or the empty one that ends them.
    server.ReadPacket();
    if (fileExpected) server.ReadPacket();
    server.SendPacket(fileExpected ? 4 : 3, testsupport::OkPayload(fileExpected ? 1 : 0));
    server.ReadPacket().SendPacket(1, testsupport::OkPayload());
    server.Start();
  }
  FakeServer server;
};

bool Connect(TMysqlClient& client, int port) {
  // Reconnect is off, so a connection that fell out of step would fail the ping, not be silently
  // replaced.
  client.SetReconnect(false);
  client.SetConnectTimeout(5);
  return client.RealConnect("127.0.0.1", "u", "pw", "", port, "", true, 0);
}

class TempFile {
 public:
  // mkstemp fills in the XXXXXX and creates the file. The path is kept so the destructor can
  // remove it.
  explicit TempFile(const std::string& text) {
    char path[] = "/tmp/local_infile_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<long>(text.size()));
    close(fd);
    path_ = path;
  }
  ~TempFile() { unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(LocalInfileRequest, RefusedUnlessTheStatementNamesThatFile) {
  const TempFile secret("secret contents\n");
  const TempFile named("named contents\n");
  struct Case {
    const char* what;
    std::string statement;
    std::string requested;
    bool localInfile;
    bool sent;
  } cases[] = {
      {"a SELECT answered with a request", "SELECT 1", secret.path(), true, false},
      {"another file than the statement's",
       "LOAD DATA LOCAL INFILE '" + named.path() + "' INTO TABLE t", secret.path(), true, false},
      {"a server-side load", "LOAD DATA INFILE '" + secret.path() + "' INTO TABLE t", secret.path(), true, false},
      {"local files turned off",
       "LOAD DATA LOCAL INFILE '" + named.path() + "' INTO TABLE t", named.path(), false, false},
      {"the statement's own file", "LOAD DATA LOCAL INFILE '" + named.path() + "' INTO TABLE t", named.path(),
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh server script, since the script fixes whether the file's packets are
    // read.
    RequestingServer fake(c.requested, c.sent);
    TMysqlClient client;
    client.SetLocalInfile(c.localInfile);
    ASSERT_TRUE(Connect(client, fake.server.port())) << client.ErrorMessage();
    bool ok = false;
    // Query returns no result set in every case. ok tells a finished load from a refusal.
    EXPECT_EQ(client.Query(c.statement, true, ok), nullptr);
    EXPECT_EQ(ok, c.sent) << client.ErrorMessage();
    if (!c.sent) {
      EXPECT_EQ(client.ErrorNumber(), CR_LOCAL_INFILE_REFUSED);
      EXPECT_NE(client.ErrorMessage().find("LOAD DATA LOCAL INFILE refused"), std::string::npos)
          << client.ErrorMessage();
    }
    // The connection stays in step: the next command is answered.
    EXPECT_TRUE(client.Ping()) << client.ErrorMessage();
    const std::vector<std::string> received = fake.server.Received();
    // A sent file gives five payloads: login, query, contents, empty end packet and ping. A
    // refusal gives four, with the empty packet in place of any contents.
    ASSERT_EQ(received.size(), c.sent ? 5u : 4u);
    EXPECT_EQ(received[1], "\x03" + c.statement);
    if (c.sent) {
      EXPECT_EQ(received[2], "named contents\n");
      EXPECT_EQ(received[3], "");
    } else {
      EXPECT_EQ(received[2], "") << "nothing of the file was read or sent";
    }
    // No payload may contain the text of the secret file, whichever file was requested.
    for (const std::string& payload : received) EXPECT_EQ(payload.find("secret"), std::string::npos);
  }
}

TEST(LocalInfileRequest, RealServerLoadsTheNamedFileAndRefusesWhenTurnedOff) {
  // This part runs against a real server, using the connection settings from the test-server
  // support.
  REQUIRE_TEST_SERVER(srv);
  TMysqlClient client;
  client.SetConnectTimeout(10);
  ASSERT_TRUE(client.RealConnect(srv->host, srv->user, srv->password, srv->database, srv->port, "", true, 0))
      << client.ErrorMessage();
  bool ok = false;
  client.Query("DROP TABLE IF EXISTS cmd_local_refused", true, ok);
  client.Query("CREATE TABLE cmd_local_refused (line VARCHAR(40))", true, ok);
  ASSERT_TRUE(ok) << client.ErrorMessage();
  const TempFile file("one\ntwo\n");
  const std::string load = "LOAD DATA LOCAL INFILE '" + file.path() + "' INTO TABLE cmd_local_refused";

  client.Query(load, true, ok);
  ASSERT_TRUE(ok) << client.ErrorMessage();
  // The two lines of the file become two rows.
  EXPECT_EQ(client.AffectedRows(), 2);

  client.SetLocalInfile(false);
  // The thread id is recorded before the refused load. An unchanged id afterwards shows the same
  // connection went on being used.
  const std::uint32_t thread = client.ThreadId();
  client.Query(load, true, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(client.ErrorNumber(), CR_LOCAL_INFILE_REFUSED);
  auto count = client.Query("SELECT COUNT(*) FROM cmd_local_refused", true, ok);
  ASSERT_TRUE(ok && count) << client.ErrorMessage();
  // The count is still 2, so the refused load added no rows.
  EXPECT_STREQ(count->ValueAt(0), "2") << "nothing was loaded the second time";
  EXPECT_EQ(client.ThreadId(), thread) << "the connection stayed usable";
}

}  // namespace
