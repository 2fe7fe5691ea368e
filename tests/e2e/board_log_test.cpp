// The board's log: a line on standard error that says why the door took a
// way the sysop must mend (a handed-down handle that is no line, a mode word
// it does not know, a configuration file with mixed line ends), while the
// caller's line gets the same bytes as without the fault and the note never
// reaches the caller.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drop_file_text.h"
#include "e2e/caller_run.h"
#include "e2e/door_run.h"

namespace {

const std::string kPrompt = "To continue";

// The caller's whole stream for a run that a key ends, with its exit code
// and standard error.
struct Served {
  std::string caller;
  std::string log;
  int code = -1;
};

Served Serve(const ScratchDir& dir, const std::vector<std::string>& words,
             ErrorStream err = ErrorStream::kPipe) {
  Served s;
  CallerRun run(dir, words, CallerLineKind::kSocket, err);
  if (run.WaitForCaller(kPrompt)) {
    run.Send("\r");
  }
  s.code = run.WaitExit();
  s.caller = run.CallerBytes();
  s.log = run.StderrBytes();
  return s;
}

// A descriptor at 40 that the door inherits, made by make(); closed again
// once the door started.
class Inherited {
 public:
  explicit Inherited(const std::function<int()>& make) {
    const int fd = make();
    EXPECT_GE(fd, 0);
    EXPECT_EQ(dup2(fd, 40), 40) << "descriptor 40 is taken in the test";
    close(fd);
  }
  ~Inherited() { close(40); }
  Inherited(const Inherited&) = delete;
  Inherited& operator=(const Inherited&) = delete;
};

sockaddr_in Loopback() {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

// DOOR32.SYS naming a listening socket, an unconnected datagram socket, a
// FIFO or a closed number, with a good caller on standard input and output:
// the caller is served there, byte for byte as with handle 0, exit code 0
// after the key, and the log's one line says which check failed and what
// served instead.
TEST(BoardLog, HandedDownHandleThatIsNoLineIsNamedAndTheCallerServedOnStandardIo) {
  const std::string instead = "; the caller is served on standard input and output instead\n";
  const std::string prefix = "vrasko: DOOR32.SYS line 2 names descriptor ";
  struct Case {
    const char* what;
    std::function<int()> make;  // nullptr: nothing at 40
    std::string handle;
    std::string why;
  };
  const std::string notALine =
      "which is not a connected socket (whose caller is still there) or a terminal";
  const Case cases[] = {
      {"listening socket",
       [] {
         const int fd = socket(AF_INET, SOCK_STREAM, 0);
         sockaddr_in addr = Loopback();
         EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         EXPECT_EQ(listen(fd, 1), 0);
         return fd;
       },
       "40", notALine},
      {"unconnected datagram socket",
       [] {
         const int fd = socket(AF_INET, SOCK_DGRAM, 0);
         sockaddr_in addr = Loopback();
         EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         return fd;
       },
       "40", notALine},
      {"fifo", nullptr, "40", notALine},
      {"closed", nullptr, "77",
       "which is not open in the door: the board must leave it open (inherited) for the door"},
  };
  // Today's bytes: the same caller with handle 0 (standard input and output).
  std::string reference;
  {
    ScratchDir dir;
    WriteConfig(dir, {{3, "DOOR32.SYS"}, {6, "0"}});
    dir.Write("node1/door32.sys", droptext::Door32Sys({{1, "2"}, {2, "0"}}));
    const Served s = Serve(dir, {"MyDoor", "ADOPT", "/D" + dir.Path() + "/node1"});
    ASSERT_EQ(s.code, 0);
    ASSERT_EQ(s.log, "");
    reference = s.caller;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    WriteConfig(dir, {{3, "DOOR32.SYS"}, {6, "0"}});
    dir.Write("node1/door32.sys", droptext::Door32Sys({{1, "2"}, {2, c.handle}}));
    std::function<int()> make = c.make;
    if (std::string(c.what) == "fifo") {
      const std::string fifo = dir.Path() + "/fifo";
      ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
      make = [fifo] { return open(fifo.c_str(), O_RDWR); };
    }
    std::unique_ptr<Inherited> at40;
    if (make) {
      at40 = std::make_unique<Inherited>(make);
    }
    const Served s = Serve(dir, {"MyDoor", "ADOPT", "/D" + dir.Path() + "/node1"});
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(s.caller, reference);
    EXPECT_EQ(s.log, prefix + c.handle + " for the caller, " + c.why + instead);
  }
}

// A mode word that is neither ADOPT nor THANKS: the caller's error screen as
// ever, and one line for the board's log, which a log on the caller's line
// itself never gets.
TEST(BoardLog, UnknownModeWordIsNamedBesideTheCallersErrorScreen) {
  ScratchDir dir;
  WriteConfig(dir, {{6, "0"}});
  dir.Write("node1/door.sys", droptext::DoorSys());
  const std::vector<std::string> words = {"MyDoor", "ADOTP\x1b[2J", "/D" + dir.Path() + "/node1"};
  const Served logged = Serve(dir, words);
  EXPECT_EQ(logged.code, 0);
  EXPECT_NE(logged.caller.find("Error in Command Line"), std::string::npos);
  EXPECT_EQ(logged.log,
            "vrasko: the mode word \"ADOTP?[2J\" (the second word) is neither ADOPT nor THANKS, "
            "so the caller was shown the command-line error screen: mend the door's command line "
            "on the board\n");

  const Served onTheLine = Serve(dir, words, ErrorStream::kCallersLine);
  EXPECT_EQ(onTheLine.code, 0);
  EXPECT_EQ(onTheLine.caller, logged.caller);

  const Served none = Serve(dir, {"MyDoor", "", "/D" + dir.Path() + "/node1"});
  EXPECT_NE(none.log.find("vrasko: no mode word (the second word, ADOPT or THANKS) was given, so "),
            std::string::npos)
      << none.log;
  const Served adopt = Serve(dir, {"MyDoor", "adopt", "/D" + dir.Path() + "/node1"});
  EXPECT_EQ(adopt.log, "");
}

// vrasko.cfg of CR LF lines with one LF-only line (an edit on Linux): the
// kit's message for the value it then reads, and beside it the log's line
// on the mixed line ends. A file still valid serves the caller as before,
// with the line in the log and nothing of it on the caller's line.
TEST(BoardLog, ConfigurationWithMixedLineEndsIsNamedBesideTheKitsMessage) {
  const std::string note =
      "vrasko.cfg mixes line ends: some lines end in CR LF, others in LF alone, and only a CR "
      "ends a line there; save it with CR LF throughout\n";
  {
    ScratchDir dir;
    std::vector<std::string> lines = SampleConfigLines();
    std::string text = droptext::Lines(lines);
    text.replace(text.find(lines[1] + "\r\n"), lines[1].size() + 2, lines[1] + "\n");
    dir.Write("vrasko.cfg", text);
    DoorRun run(dir, PipedRun({"MyDoor", "ADOPT"}));
    EXPECT_EQ(run.WaitExit(10000), 1);
    const std::string kit =
        "The Drop file type you specified, \"38400\", is not valid!\n"
        "Valid types are: LOCAL, DOOR.SYS and DORINFO.DEF.\n";
    EXPECT_EQ(run.StderrBytes().substr(0, kit.size()), kit);
    EXPECT_EQ(run.StderrBytes().substr(kit.size()), "vrasko: " + dir.Path() + "/" + note);
  }
  ScratchDir dir;
  WriteConfig(dir, {{6, "0"}, {8, "an adopt line\nsaved on Linux"}});
  dir.Write("node1/door.sys", droptext::DoorSys());
  const std::vector<std::string> words = {"MyDoor", "ADOPT", "/D" + dir.Path() + "/node1"};
  const Served logged = Serve(dir, words);
  EXPECT_EQ(logged.code, 0);
  EXPECT_EQ(logged.log, "vrasko: " + dir.Path() + "/" + note);
  const Served onTheLine = Serve(dir, words, ErrorStream::kCallersLine);
  EXPECT_EQ(onTheLine.caller, logged.caller);
}

}  // namespace
