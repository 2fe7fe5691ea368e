// The simulated PC the unit tests run the core on: command line, files, a
// keyboard queue, a virtual clock, the cell page, the speaker, the interrupt
// gate with a scriptable FOSSIL driver, and Halt captured.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/gate.h"
#include "util/text_utils.h"

namespace sim {

// Thrown by Halt once the exit chain has run.
struct HaltSignal {
  int code;
};

// A fresh machine: DoorState and AppState zeroed, no files, no keys, empty
// logs, clock at 12:00:00.00, console window 1-80 x 1-25 with attribute 07h,
// a FOSSIL driver present with carrier and nothing received, plain DOS 6.22
// with no multitasker. Call at the start of every test.
void Reset();

// Times given as atMs count from the midnight that began the current day; a
// value of 24 h (86400000) or more lies in a later day, and a time already
// passed is due at once.

// Runs body; returns the exit code if it ended the process (Halt), else -1.
int RunUntilHalt(const std::function<void()>& body);
// Sets the words, then runs DoorKitInit and AppMain as the program's start
// does; returns the exit code.
int RunProgram(const std::vector<std::string>& words);

// --- command line
void SetArgs(const std::vector<std::string>& words);

// --- files, by the exact name the door opens
void SetFile(const std::string& name, const std::string& bytes);
// Opening name fails with this DOS error number.
void SetOpenError(const std::string& name, uint8_t dosError);
// Opening works; the first read fails with this DOS error number.
void SetReadError(const std::string& name, uint8_t dosError);
// Every name the door tried to open, in order.
const std::vector<std::string>& OpenLog();
// Files opened and not yet closed.
int OpenFileCount();

// --- keyboard: bytes as the console gives them ("\0" "\x3b" is F1). Waiting
// for a key jumps the clock to the next pushed key; with none left the
// keyboard has ended (KeyboardWait false, ConsoleReadKey gives Enter).
void PushKeys(const std::string& keys);
// Keys that arrive once the virtual clock reaches atMs (ms since midnight).
void PushKeysAt(uint32_t atMs, const std::string& keys);
// Each keyboard availability test advances the clock by this (default 1 ms).
void SetPollCostMs(uint32_t ms);
// Waits sleep as on Linux (GetKey refreshes every turn and sleeps until a
// key or the time it asks for) instead of polling as on DOS (the default).
void SetWaitsSleep(bool sleep);

// --- clock
void SetTime(int hour, int minute, int second, int hundredths = 0);
uint32_t NowMs();  // ms since midnight; wraps at 24 h
void AdvanceMs(uint32_t ms);

// --- the page (absolute 1-based positions)
uint8_t CharAt(int col, int row);
uint8_t AttrAt(int col, int row);
std::string RowText(int row);  // the 80 characters, CP437
int CursorCol();
int CursorRow();

// --- speaker: "tone 800", "off", "bell", each followed by the clock, as in
// "tone 800@12:00:00.000"
const std::vector<std::string>& SpeakerLog();

// --- console lines passed to ConsolePlainLine ("R:" prefix for reports) or
// to ConsoleEchoLine ("E:" prefix), and every ConsoleAttach (true local,
// false remote)
const std::vector<std::string>& PlainLines();
const std::vector<bool>& Attaches();
// Every ConsoleLogNote, in order.
const std::vector<LogNote>& LogNotes();
// Every CallerLinkNamed: comm type and handle.
const std::vector<std::pair<uint8_t, int32_t>>& Links();

// --- interrupt gate
struct GateCall {
  uint8_t number;
  Registers in;
  Registers out;
  uint32_t atMs;
};
// At 200000 calls the older half is dropped, so long idle runs stay small and
// keep their newest calls.
const std::vector<GateCall>& GateLog();
void ClearGateLog();
// Replaces the answer for interrupt number with AH = ah; answer edits regs.
void ScriptInterrupt(uint8_t number, uint8_t ah, std::function<void(Registers&)> answer);

// --- the FOSSIL driver model behind INT 14h (unless scripted)
void SetFossilPresent(bool present);
void SetCarrier(bool on);
// The carrier drops once the clock reaches atMs.
void DropCarrierAt(uint32_t atMs);
// Bytes the caller sends; they become readable once the clock reaches atMs.
void PushRemote(const std::string& bytes, uint32_t atMs = 0);
// Lowering DTR drops the carrier (default true), as a modem hangs up.
void SetDtrDropsCarrier(bool drops);
// Everything sent with 01h.
const std::string& Transmitted();
void ClearTransmitted();

// --- Str255 for tests, without the text utilities
Str255 ToStr(const std::string& text);  // cut at 255 characters
std::string ToString(const Str255& s);

}  // namespace sim
