// The texts the tests give the door as files: lines ended by CR LF as boards
// write them, numbered from 1, and the drop files of one remote caller.
// Shared by the unit tests, the end-to-end tests and the fuzz targets.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace droptext {

using LineChanges = std::map<int, std::string>;

// The lines, each ended by `end`.
inline std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += end;
  }
  return text;
}

// count lines, numbered from 1: the given ones filled in, the rest empty.
inline std::vector<std::string> Numbered(int count, const LineChanges& given) {
  std::vector<std::string> lines(static_cast<size_t>(count));
  for (const auto& [number, text] : given) {
    if (number >= 1 && number <= count) {
      lines[static_cast<size_t>(number - 1)] = text;
    }
  }
  return lines;
}

inline std::string NumberedLines(int count, const LineChanges& given) {
  return Lines(Numbered(count, given));
}

// base with the changed lines replaced.
inline LineChanges Changed(LineChanges base, const LineChanges& changes) {
  for (const auto& [number, text] : changes) {
    base[number] = text;
  }
  return base;
}

// DOOR.SYS of a remote caller on COM1 at 19200, "Joe Caller", 45 minutes,
// ANSI ("GR" on line 20), with lines changed.
inline std::vector<std::string> DoorSysLines(const LineChanges& changes = {}) {
  return Numbered(
      20,
      Changed({{1, "COM1:"}, {5, "19200"}, {10, "Joe Caller"}, {19, "45"}, {20, "GR"}}, changes));
}

inline std::string DoorSys(const LineChanges& changes = {}) {
  return Lines(DoorSysLines(changes));
}

// The same caller in DORINFOn.DEF form.
inline std::string Dorinfo(const LineChanges& changes = {}) {
  return NumberedLines(12, Changed({{1, "SOME BBS"},
                                    {4, "COM1"},
                                    {5, "19200 BAUD,N,8,1"},
                                    {7, "Joe"},
                                    {8, "Caller"},
                                    {10, "1"},
                                    {12, "45"}},
                                   changes));
}

// The same caller in DOOR32.SYS form: serial on COM1, ANSI, node 3.
inline std::string Door32Sys(const LineChanges& changes = {}) {
  return NumberedLines(11, Changed({{1, "1"},
                                    {2, "1"},
                                    {3, "19200"},
                                    {4, "Some BBS"},
                                    {5, "17"},
                                    {6, "Joe Caller"},
                                    {7, "joec"},
                                    {8, "50"},
                                    {9, "45"},
                                    {10, "1"},
                                    {11, "3"}},
                                   changes));
}

}  // namespace droptext
