// The Windows tests' board: takes one caller on a TCP port of 127.0.0.1 and
// starts the door for it as a Windows board does, the connection handed down
// as an inherited socket handle named on line 2 of DOOR32.SYS (comm type 2).
// When the door has ended the board writes its own line to the caller, to
// show the door gave the socket back usable, and reports the door's exit
// code.
//
//   board.exe MODE PORTFILE DROPDIR DOOR [WORDS...]
//
// MODE socket: PORTFILE gets the port the caller is to connect to. MODE file
// or pipe: no caller; the handle handed down is an inheritable file or the
// write end of a pipe, which must be left untouched (the board says
// "untouched" or "written"). DOOR32.SYS is written into DROPDIR; DOOR is
// started with WORDS (each taken as one word) in the current directory.
// Prints "exit N" and ends with the door's exit code (255 when the board
// itself failed).
#include <windows.h>
#include <winsock2.h>

#include <cstdio>
#include <string>

namespace {

constexpr char kAfterDoor[] = "BOARD AFTER THE DOOR\r\n";

int Fail(const char* what) {
  std::fprintf(stderr, "board: %s failed (%lu, %d)\n", what, GetLastError(), WSAGetLastError());
  return 255;
}

bool WriteFileText(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    return false;
  }
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

std::string Door32Sys(uintptr_t handle) {
  const std::string lines[] = {
      "2", std::to_string(handle), "38400", "Test BBS", "17", "Ada Byte", "ada", "50", "45", "1",
      "3"};
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\r\n";
  }
  return text;
}

// Starts the door with the handle inheritable and named in DOOR32.SYS;
// returns its exit code (255 when it could not be started).
DWORD RunDoor(HANDLE handle, const char* dropDir, int argc, char** argv) {
  if (!SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    return static_cast<DWORD>(Fail("SetHandleInformation"));
  }
  const std::string drop = std::string(dropDir) + "\\DOOR32.SYS";
  if (!WriteFileText(drop, Door32Sys(reinterpret_cast<uintptr_t>(handle)))) {
    return static_cast<DWORD>(Fail("writing DOOR32.SYS"));
  }
  std::string commandLine = std::string("\"") + argv[4] + "\"";
  for (int i = 5; i < argc; ++i) {
    commandLine += std::string(" \"") + argv[i] + "\"";
  }
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  PROCESS_INFORMATION door = {};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &start, &door)) {
    return static_cast<DWORD>(Fail("CreateProcess"));
  }
  WaitForSingleObject(door.hProcess, INFINITE);
  DWORD code = 255;
  GetExitCodeProcess(door.hProcess, &code);
  CloseHandle(door.hThread);
  CloseHandle(door.hProcess);
  return code;
}

// A handle that is no line: the door must refuse it and leave it as it was.
int RunWithoutLine(const std::string& mode, int argc, char** argv) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  HANDLE pipeRead = nullptr;
  const std::string path = std::string(argv[3]) + "\\HANDED.TXT";
  if (mode == "file") {
    handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  } else if (!CreatePipe(&pipeRead, &handle, nullptr, 0)) {
    return Fail("CreatePipe");
  }
  if (handle == INVALID_HANDLE_VALUE) {
    return Fail("CreateFile");
  }
  const DWORD code = RunDoor(handle, argv[3], argc, argv);
  DWORD written = 0;
  if (mode == "file") {
    written = GetFileSize(handle, nullptr);
  } else {
    PeekNamedPipe(pipeRead, nullptr, 0, nullptr, &written, nullptr);
  }
  std::printf("%s\nexit %lu\n", written == 0 ? "untouched" : "written", code);
  std::fflush(stdout);
  return static_cast<int>(code);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: board MODE PORTFILE DROPDIR DOOR [WORDS...]\n");
    return 255;
  }
  const std::string mode = argv[1];
  if (mode == "file" || mode == "pipe") {
    return RunWithoutLine(mode, argc, argv);
  }
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
    return Fail("WSAStartup");
  }
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in at = {};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int atLen = sizeof at;
  if (listener == INVALID_SOCKET ||
      bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&at), &atLen) != 0) {
    return Fail("listen");
  }
  if (!WriteFileText(argv[2], std::to_string(ntohs(at.sin_port)) + "\n")) {
    return Fail("writing the port");
  }
  SOCKET caller = accept(listener, nullptr, nullptr);
  if (caller == INVALID_SOCKET) {
    return Fail("accept");
  }
  closesocket(listener);
  const DWORD code = RunDoor(reinterpret_cast<HANDLE>(caller), argv[3], argc, argv);
  // The board's own bytes after the door: the caller sees them only if the
  // door left the socket open and usable.
  send(caller, kAfterDoor, static_cast<int>(sizeof kAfterDoor - 1), 0);
  shutdown(caller, SD_BOTH);
  closesocket(caller);
  std::printf("exit %lu\n", code);
  std::fflush(stdout);
  WSACleanup();
  return static_cast<int>(code);
}
