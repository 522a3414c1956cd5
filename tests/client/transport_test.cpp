// Opening the transport: name lookup, refused and silent ports, double opens.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "fake_server.h"
#include "mysql/client/client_errors.h"
#include "mysql/client/mysql_client.h"
#include "mysql/client/mysql_vio.h"

namespace {

using Clock = std::chrono::steady_clock;

// A loopback port on which nothing listens.
int ClosedPort() {
  // Binding port 0 lets the kernel pick a free loopback port. getsockname reads that port back,
  // and the socket is closed so that nothing listens on it.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(fd);
  // sin_port is in network byte order, hence ntohs.
  return ntohs(a.sin_port);
}

// The 70-character name ends in the reserved ".invalid" so that it never resolves. The message has
// to quote only its first 64 characters.
TEST(Transport, UnknownHostIs2005WithTheNameCutTo64) {
  TMysqlVio vio;
  const std::string host = std::string(70, 'h') + ".invalid";
  // vioHostOrTimeout covers a failed lookup just as it covers the timeout in the silent-port test.
  EXPECT_EQ(vio.VioConnect(vioTcpIp, host, "", 3306, 5, true), vioHostOrTimeout);
  EXPECT_EQ(vio.ErrorNumber(), CR_UNKNOWN_HOST);
  // rfind at position 0 is a starts-with check, because the text after the quote depends on the
  // resolver.
  EXPECT_EQ(vio.ErrorMessage().rfind("Unknown MySQL Server Host '" + std::string(64, 'h') + "' (", 0), 0u)
      << vio.ErrorMessage();
  EXPECT_EQ(vio.kind(), vioClosed);
}

// The 20-second timeout is deliberately long: a refusal must be reported in under 5 seconds, with
// the errno value in parentheses.
TEST(Transport, RefusedPortIs2003AtOnceWithTheSocketError) {
  TMysqlClient client;
  client.SetConnectTimeout(20);
  const auto start = Clock::now();
  EXPECT_FALSE(client.RealConnect("127.0.0.1", "u", "p", "", ClosedPort(), "", true, 0));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(client.ErrorNumber(), CR_CONN_HOST_ERROR);
  EXPECT_EQ(client.ErrorMessage(),
            "Can't connect to MySQL server on '127.0.0.1' (" + std::to_string(ECONNREFUSED) + ")");
}

// With a one-second timeout, the wait must last at least 900 ms, which allows for timer slack, and
// end within 5 seconds.
TEST(Transport, SilentPortFailsAfterTheConnectTimeout) {
  testsupport::FakeServer silent;  // listens, never greets
  TMysqlVio vio;
  const auto start = Clock::now();
  EXPECT_EQ(vio.VioConnect(vioTcpIp, "127.0.0.1", "", silent.port(), 1, true), vioHostOrTimeout);
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_LT(waited, std::chrono::seconds(5));
  EXPECT_EQ(vio.ErrorNumber(), CR_CONN_HOST_ERROR);
  EXPECT_EQ(vio.kind(), vioClosed);
}

// A second open on a live vio fails with vioAlreadyOpen and leaves the first connection readable.
// Closing twice returns 0. Asking to open vioSsl directly is refused with vioSslNotDirect.
TEST(Transport, SecondOpenIsRefusedAndKeepsTheConnection) {
  testsupport::FakeServer server;
  server.Send("x").Start();
  TMysqlVio vio;
  ASSERT_EQ(vio.VioConnect(vioTcpIp, "127.0.0.1", "", server.port(), 5, true), vioOk);
  EXPECT_EQ(vio.VioConnect(vioTcpIp, "127.0.0.1", "", server.port(), 5, true), vioAlreadyOpen);
  EXPECT_EQ(vio.kind(), vioTcpIp);
  char byte = 0;
  EXPECT_EQ(vio.VioRead(&byte, 1), 1);
  EXPECT_EQ(byte, 'x');
  vio.VioClose();
  EXPECT_EQ(vio.kind(), vioClosed);
  EXPECT_EQ(vio.VioClose(), 0);  // closing twice changes nothing
  EXPECT_EQ(vio.VioConnect(vioSsl, "127.0.0.1", "", server.port(), 5, true), vioSslNotDirect);
}

// Stored error text is cut to 200 characters, here from 300.
TEST(Transport, StoredMessagesNeverExceed200Characters) {
  TMysqlVio vio;
  vio.SetErrorMessage(std::string(300, 'm'));
  EXPECT_EQ(vio.ErrorMessage().size(), 200u);
}

// Descriptor 0 is a valid one (standard input): a failed open must leave the
// one "no socket" value, -1, and no descriptor behind.
TEST(Transport, FailedOpensLeaveNoSocketBehind) {
  testsupport::FakeServer silent;
  // Counts the descriptors from 0 to 1023 that fcntl accepts. Equal counts before and after show
  // that each failed open released its socket.
  const auto openDescriptors = [] {
    int count = 0;
    for (int fd = 0; fd < 1024; ++fd) count += fcntl(fd, F_GETFD) != -1;
    return count;
  };
  struct Case {
    const char* what;
    std::string host;
    int port;
  } cases[] = {
      {"refused port", "127.0.0.1", ClosedPort()},
      {"silent port", "127.0.0.1", silent.port()},
      {"unknown host", "no-such-host.invalid", 3306},
  };
  // Each way of failing is tried with a one-second timeout.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = openDescriptors();
    TMysqlVio vio;
    EXPECT_NE(vio.VioConnect(vioTcpIp, c.host, "", c.port, 1, true), vioOk);
    EXPECT_EQ(vio.socket(), -1);
    EXPECT_EQ(vio.kind(), vioClosed);
    // SetNoDelay returns -1 because no socket is left to change.
    EXPECT_EQ(vio.SetNoDelay(), -1) << "no descriptor is touched";
    EXPECT_EQ(openDescriptors(), before);
  }
  TMysqlVio vio;
  EXPECT_EQ(vio.socket(), -1);
  // After a refused connect the explicit VioClose finds no socket, and the value stays -1.
  ASSERT_EQ(vio.VioConnect(vioTcpIp, "127.0.0.1", "", ClosedPort(), 1, true), vioConnectFailed);
  vio.VioClose();
  EXPECT_EQ(vio.socket(), -1);
}

}  // namespace
