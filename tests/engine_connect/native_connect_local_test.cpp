// The engine connection without a server: parameters, version numbers, the open-cursor
// list, and what it does before connecting.
#include <gtest/gtest.h>

#include "engine_connect_support.h"
#include "mysql/engine/engine_errors.h"
#include "mysql/engine/server_version.h"
#include "platform/db_errors.h"

namespace {

// Each dot-separated digit group takes two decimal places, so "4.1.22" gives 4*10000 + 1*100 + 22
// = 40122. Text after the third group is ignored, so "3.23.6-log" gives 32306 and
// "5.5.5-10.11.19-MariaDB" gives 50505. Text with no leading number, and groups too large for the
// result, give 0.
TEST(ServerVersion, DigitGroupsBecomeTwoPlaces) {
  const struct {
    const char* text;
    std::int32_t expected;
  } cases[] = {
      {"4.1.22", 40122},
      {"5.1.7", 50107},
      {"3.23.6-log", 32306},
      {"3.23.7", 32307},
      {"5.0.1", 50001},
      {"5.0.2-standard-log", 50002},
      {"5.5.5-10.11.19-MariaDB", 50505},
      {"10.11.19-MariaDB", 101119},
      {"", 0},
      {"MariaDB", 0},
      {"99999.99999.99999", 0},  // too large for a number
  };
  // Streaming c.text names the failing input in the report.
  for (const auto& c : cases) EXPECT_EQ(ParseServerVersion(c.text), c.expected) << c.text;
}

// Each line is KEY=VALUE. "PWD=se=gredo" must give "se=gredo", so only the first '=' splits key
// from value. Loading the parameters must not open a connection.
TEST(NativeConnectParams, ReadsEachKey) {
  TStringList params;
  params.Add("UID=ana");
  params.Add("PWD=se=gredo");
  params.Add("DatabaseName=loja");
  params.Add("Port=3307");
  params.Add("Host=db.example");
  params.Add("TIMEOUT=7");
  TNativeConnect connection(0);
  connection.LoadParams(params);
  EXPECT_EQ(connection.UserName, "ana");
  EXPECT_EQ(connection.Password, "se=gredo");
  EXPECT_EQ(connection.DatabaseName, "loja");
  EXPECT_EQ(connection.Port, 3307);
  EXPECT_EQ(connection.Host, "db.example");
  EXPECT_EQ(connection.Timeout, 7);
  EXPECT_FALSE(connection.IsConnected);
}

TEST(NativeConnectParams, EmptyHostAndTimeoutTakeDefaults) {
  // The loop runs twice: once with an empty TIMEOUT= line and once with no timeout line at all.
  // Both must give the default of 30, and an empty Host must become "localhost". The casts give
  // both list elements the type const char*; otherwise the braced list could not deduce one type
  // from a char array and nullptr.
  for (const char* timeoutLine : {static_cast<const char*>("TIMEOUT="), static_cast<const char*>(nullptr)}) {
    TStringList params;
    params.Add("Port=3306");
    params.Add("Host=");
    // A null entry means the parameter is absent, not empty.
    if (timeoutLine) params.Add(timeoutLine);
    TNativeConnect connection(0);
    connection.LoadParams(params);
    EXPECT_EQ(connection.Host, "localhost");
    EXPECT_EQ(connection.Timeout, 30);
  }
}

// "1", "True" and "yes" must all turn verification on. "0", "False", an empty value and a missing
// line must all leave it off. The CA file and path are read regardless.
TEST(NativeConnectParams, CertificateChecks) {
  const struct {
    const char* verify;  // nullptr: no line
    bool expected;
  } cases[] = {{"1", true}, {"True", true}, {"yes", true}, {"0", false}, {"False", false}, {"", false}, {nullptr, false}};
  for (const auto& c : cases) {
    TStringList params;
    params.Add("Port=3306");
    params.Add("SSLCA=/etc/ca.pem");
    params.Add("SSLCAPath=/etc/certs");
    if (c.verify) params.Add(std::string("SSLVerifyServerCert=") + c.verify);
    TNativeConnect connection(0);
    connection.LoadParams(params);
    EXPECT_EQ(connection.SSLCA, "/etc/ca.pem");
    EXPECT_EQ(connection.SSLCAPath, "/etc/certs");
    EXPECT_EQ(connection.SSLVerifyServerCert, c.expected) << (c.verify ? c.verify : "(none)");
  }
}

// The failure text quotes the offending value. A missing Port is reported like an empty one ('').
// "33o6" holds a letter o, and 99999999999 is out of integer range.
TEST(NativeConnectParams, PortAndTimeoutMustBeNumbers) {
  const struct {
    std::vector<std::string> lines;
    std::string message;
  } cases[] = {
      {{"Host=h"}, "'' is not a valid integer value"},
      {{"Port="}, "'' is not a valid integer value"},
      {{"Port=33o6"}, "'33o6' is not a valid integer value"},
      {{"Port=99999999999"}, "'99999999999' is not a valid integer value"},
      {{"Port=3306", "TIMEOUT=soon"}, "'soon' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    TStringList params;
    for (const auto& line : c.lines) params.Add(line);
    TNativeConnect connection(0);
    try {
      connection.LoadParams(params);
      // Reached only if LoadParams returned normally; the last line of the case is the one that
      // should have been refused.
      ADD_FAILURE() << "accepted " << c.lines.back();
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// rows starts at 42 so any write to it would show. Before connecting, ExecuteDirect must neither
// throw nor emit a trace.
TEST(NativeConnect, ExecuteDirectBeforeConnectingSendsNothing) {
  TNativeConnect connection(0);
  std::int64_t rows = 42;
  engconn::TraceRecorder recorder;
  EXPECT_NO_THROW(connection.ExecuteDirect("DELETE FROM anything", rows));
  EXPECT_EQ(rows, 42);
  EXPECT_TRUE(recorder.Traces().empty());
}

// A table cursor as the connection sees it; it reports its destruction.
class FakeCursor : public TOpenCursor {
 public:
  // A null destroyed pointer means the destruction is simply not reported.
  FakeCursor(std::string table, bool* destroyed) : table_(std::move(table)), destroyed_(destroyed) {}
  ~FakeCursor() override {
    if (destroyed_) *destroyed_ = true;
  }
  // The view refers to table_ and is valid only while the cursor lives.
  std::string_view CursorTableName() const override { return table_; }

 private:
  std::string table_;
  bool* destroyed_;
};

// With no cursors open, and for an empty name, the error is engInvalidParameter with no text. An
// unknown name gives engNoSuchTable with the name as its text. Every failure is marked EngineOnly,
// meaning it never came from the server.
TEST(NativeConnectCursors, FindOpenCursorByTableName) {
  TNativeConnect connection(0);
  auto expectCode = [&](std::string_view name, TEngineResult code, const std::string& text) {
    try {
      connection.FindOpenCursor(name);
      ADD_FAILURE() << "found " << name;
    } catch (const EmySQLException& e) {
      EXPECT_EQ(e.ErrorCode, code) << name;
      EXPECT_TRUE(e.EngineOnly);
      EXPECT_EQ(e.ErrorText, text) << name;
    }
  };
  expectCode("cadempresa", engInvalidParameter, "");  // no cursor open yet

  auto* empresa = new FakeCursor("cadempresa", nullptr);
  auto* parametros = new FakeCursor("CadParametos", nullptr);
  // After Add the connection owns the cursors; the test never deletes them.
  connection.OpenCursors.Add(empresa);
  connection.OpenCursors.Add(parametros);
  EXPECT_EQ(connection.FindOpenCursor("cadempresa"), empresa);
  // Lookup ignores case: "CADPARAMETOS" finds "CadParametos".
  EXPECT_EQ(connection.FindOpenCursor("CADPARAMETOS"), parametros);
  expectCode("", engInvalidParameter, "");
  expectCode("cadusuario", engNoSuchTable, "cadusuario");

  // Names are compared as the engine keeps them: cut to 260 characters.
  const std::string longName(300, 'x');
  // The cursor keeps only the first 260 characters, yet a lookup with all 300 must still find it.
  auto* longCursor = new FakeCursor(longName.substr(0, 260), nullptr);
  connection.OpenCursors.Add(longCursor);
  EXPECT_EQ(connection.FindOpenCursor(longName), longCursor);
}

// Each cursor left in OpenCursors must be destroyed together with the connection.
TEST(NativeConnectCursors, DestroyingTheConnectionFreesItsCursors) {
  bool firstDestroyed = false, secondDestroyed = false;
  {
    TNativeConnect connection(0);
    connection.OpenCursors.Add(new FakeCursor("a", &firstDestroyed));
    connection.OpenCursors.Add(new FakeCursor("b", &secondDestroyed));
  }
  EXPECT_TRUE(firstDestroyed);
  EXPECT_TRUE(secondDestroyed);
}

}  // namespace
