// The Windows line driver on real handles, each test with a driver of its
// own: a loopback TCP connection (the door's end served through Winsock, or
// through ReadFile and WriteFile as under Wine), and handles that are no line.
#include "platform/win/win_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Drives a WinLine over a real loopback TCP connection and checks what reaches each end.
// Connection holds both sockets: the test plays the caller on one and lends the other to the line
// as a handle, which Connection still owns and closes. A test calls Use, then Open, exchanges
// bytes through Received and Send, and calls Release before the sockets close. The remaining tests
// check which handles count as a line and how a line without a handle behaves.
class Connection {
 public:
  Connection() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in at = {};
    // The port stays zero, so the system picks a free one; getsockname below writes it back into
    // the address that connect uses.
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof at;
    bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&at), &len);
    caller_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Connect can finish before accept is called because the listener queues the connection, so
    // one thread can make both ends.
    connect(caller_, reinterpret_cast<sockaddr*>(&at), sizeof at);
    door_ = accept(listener, nullptr, nullptr);
    closesocket(listener);
    // Milliseconds: a recv that gets nothing fails after five seconds instead of hanging the test.
    DWORD wait = 5000;
    setsockopt(caller_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
    setsockopt(door_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
  }
  ~Connection() {
    closesocket(caller_);
    closesocket(door_);
  }
  HANDLE Door() const { return reinterpret_cast<HANDLE>(door_); }
  void CallerSends(const std::string& bytes) {
    send(caller_, bytes.data(), static_cast<int>(bytes.size()), 0);
  }
  // What the caller receives, up to count bytes or a pause.
  std::string CallerReceives(size_t count) {
    std::string got;
    char buffer[4096];
    // One recv may bring more than is still missing, and the surplus is kept, so unexpected extra
    // bytes can show up in the caller's comparison.
    while (got.size() < count) {
      const int n = recv(caller_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        break;
      }
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  void CallerHangsUp() {
    closesocket(caller_);
    // Keeps the destructor from closing a socket number that may have been reused since.
    caller_ = INVALID_SOCKET;
  }
  SOCKET DoorSocket() const { return door_; }

 private:
  SOCKET caller_ = INVALID_SOCKET;
  SOCKET door_ = INVALID_SOCKET;
};

// Takes what the line has received within a few seconds.
std::string Received(WinLine* line, size_t count) {
  std::string got;
  // A turn either takes one byte or sleeps 10 ms, so the wait ends after about five seconds with
  // whatever has come. Bytes use up turns too, which limits count to 500.
  for (int turn = 0; turn < 500 && got.size() < count; ++turn) {
    uint8_t ch = 0;
    if (line->Receive(&ch)) {
      got.push_back(static_cast<char>(ch));
    } else {
      Sleep(10);
    }
  }
  return got;
}

void Send(WinLine* line, const std::string& bytes) {
  for (const char ch : bytes) {
    // A refused byte has not been taken, so the same one is offered again once there is room.
    while (!line->Transmit(static_cast<uint8_t>(ch))) {
      line->AwaitRoom();
    }
  }
  line->Flush();
}

class WinLineOnSocket : public testing::TestWithParam<WinLineKind> {};

TEST_P(WinLineOnSocket, CarriesBytesBothWaysAndGivesTheSocketBackOpen) {
  Connection connection;
  WinLine line;
  ASSERT_TRUE(line.Use(connection.Door(), GetParam(), false));
  ASSERT_TRUE(line.Open());
  connection.CallerSends("key\r");
  EXPECT_EQ(Received(&line, 4), "key\r");
  // Without UseTelnet the 0xFF goes out single; the telnet test below expects it doubled.
  Send(&line, std::string("\x1b[2J\xff", 5));
  line.Drain();
  EXPECT_EQ(connection.CallerReceives(5), std::string("\x1b[2J\xff", 5));
  EXPECT_TRUE(line.Carrier());

  // Given back: the board reads what the caller sends next and writes on.
  line.Release();
  EXPECT_FALSE(line.Carrier());
  // Sent only after Release: a read left pending by the line could take these bytes before the
  // board's own recv.
  connection.CallerSends("after");
  char buffer[16] = {};
  EXPECT_EQ(recv(connection.DoorSocket(), buffer, sizeof buffer, 0), 5);
  EXPECT_EQ(send(connection.DoorSocket(), "board", 5, 0), 5);
  EXPECT_EQ(connection.CallerReceives(5), "board");
}

TEST_P(WinLineOnSocket, TelnetIsDecodedAnsweredAndEscaped) {
  Connection connection;
  WinLine line;
  ASSERT_TRUE(line.Use(connection.Door(), GetParam(), false));
  line.UseTelnet();
  ASSERT_TRUE(line.Open());
  // DO ECHO, an escaped 0FFh, CR NUL.
  connection.CallerSends(std::string("\xff\xfd\x01\xff\xff\r\0", 7));
  EXPECT_EQ(Received(&line, 2), std::string("\xff\r", 2));
  Send(&line, std::string("\xff", 1));
  line.Drain();
  // The answer FF FB 01 (WILL ECHO) comes first, as the request was read before Send ran; the
  // single FF sent then arrives as FF FF.
  EXPECT_EQ(connection.CallerReceives(5), std::string("\xff\xfb\x01\xff\xff", 5));
  line.Release();
}

TEST_P(WinLineOnSocket, ACallerWhoHangsUpIsNoCarrier) {
  Connection connection;
  WinLine line;
  ASSERT_TRUE(line.Use(connection.Door(), GetParam(), false));
  ASSERT_TRUE(line.Open());
  connection.CallerHangsUp();
  // The hang-up takes time to be noticed, so the line is serviced until the carrier drops, for
  // about five seconds at most.
  for (int turn = 0; turn < 500 && line.Carrier(); ++turn) {
    line.Service();
    Sleep(10);
  }
  EXPECT_FALSE(line.Carrier());
  // True with no byte to read, so a wait for input also ends when the caller is gone.
  EXPECT_TRUE(line.InputWaitingOrGone());
  line.Release();
}

// Runs each TEST_P above twice on the same kind of socket, once for each way of serving it.
INSTANTIATE_TEST_SUITE_P(Calls, WinLineOnSocket,
                         testing::Values(WinLineKind::kWinsock, WinLineKind::kFile));

TEST(WinLineKind, OnlySocketsAndSerialPortsAreLines) {
  Connection connection;
  EXPECT_EQ(WinLineKindOf(connection.Door()), WinLineKind::kWinsock);
  EXPECT_EQ(WinLineKindOf(nullptr), WinLineKind::kNone);
  EXPECT_EQ(WinLineKindOf(INVALID_HANDLE_VALUE), WinLineKind::kNone);
  EXPECT_EQ(WinLineKindOf(reinterpret_cast<HANDLE>(static_cast<intptr_t>(4242))),
            WinLineKind::kNone);
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  // A pipe can be written with WriteFile just as a line can, yet must not be taken for one.
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  EXPECT_EQ(WinLineKindOf(writeEnd), WinLineKind::kNone);
  CloseHandle(readEnd);
  CloseHandle(writeEnd);
  char path[MAX_PATH];
  char name[MAX_PATH];
  GetTempPathA(MAX_PATH, path);
  GetTempFileNameA(path, "vr", 0, name);
  // GetTempFileNameA has already created the file, so the open must accept an existing one;
  // closing the handle deletes it.
  HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  EXPECT_EQ(WinLineKindOf(file), WinLineKind::kNone);
  CloseHandle(file);
}

TEST(WinLine, WithoutAHandleThereIsNoLine) {
  WinLine line;
  EXPECT_FALSE(line.Use(nullptr, WinLineKind::kNone, false));
  EXPECT_FALSE(line.Open());
  EXPECT_FALSE(line.Carrier());
  // A false here would keep a retry loop such as Send's turning forever.
  EXPECT_TRUE(line.Transmit('x'));  // dropped: nothing to send it on
  line.Release();
}

}  // namespace
