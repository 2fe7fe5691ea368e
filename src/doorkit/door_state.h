// The kit's one state record and its fixed values. Every kit file reads and
// writes it; it calls nothing.
#pragma once
#include <stdint.h>

#include "platform/process.h"
#include "util/text_utils.h"

// Fixed values of the kit.
inline constexpr uint8_t StatusFore = 14;  // yellow
inline constexpr uint8_t StatusBack = 5;   // magenta
inline constexpr int16_t IdleLimitMinutes = 5;
inline constexpr int16_t kTimeCapMinutes = 999;
// Local keys pressed while output waits for room, kept for the next key wait.
inline constexpr uint8_t kHeldLocalKeysMax = 16;

enum DropKindValue : uint8_t {
  kDropLocal = 1,
  kDropDoorSys = 2,
  kDropDorinfo = 3,
  kDropDoor32 = 4,
};

// DOOR32.SYS line 1, how the caller is connected.
enum CommTypeValue : uint8_t {
  kCommLocal = 0,
  kCommSerial = 1,
  kCommTelnet = 2,
};

enum class MultitaskerValue : uint8_t {
  kNone = 0,
  kDesqview = 1,
  kWindowsOrOs2 = 2,
};

struct StartTimeRecord {
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
};

// The local ANSI emulator's state.
struct AnsiEmuState {
  bool InEscape;
  bool InCsi;
  Str255 SeqText;
  int16_t Params[4];
  int16_t ParamCount;
  uint8_t SavedCol;
  uint8_t SavedRow;
  uint8_t SavedAttr;
  uint8_t EmuFore;
  uint8_t EmuBack;
  bool EmuBold;
};

// Keys the caller's line holds for the polling turn: decoded ahead, or typed
// while the terminal was asked its character set.
inline constexpr uint8_t kHeldKeysMax = 32;

// The caller's keys when the terminal speaks UTF-8: the sequence being read
// and the keys held (a ring of kHeldKeysMax).
struct CallerKeysState {
  uint32_t Code;   // the bits read so far
  uint32_t Least;  // the smallest code the sequence's length may carry
  uint8_t Need;    // continuation bytes still to come (0: between characters)
  uint8_t Held[kHeldKeysMax];
  uint8_t HeldFirst;
  uint8_t HeldCount;
  // Answers the terminal still owes the probe after its limit: a late one
  // is no key either.
  uint8_t ReportsOwed;
};

struct DoorStateRecord {
  Str255 ConfigFileName;
  Str255 SysopFirst;
  Str255 SysopLast;
  uint8_t DropKind;
  Str255 DropPath;
  uint8_t NodeNumber;
  // True when the command line named the node (/N): DOOR32.SYS's node then
  // stays unused.
  bool NodeGiven;
  int16_t ComPort;
  // DOOR32.SYS lines 1 and 2 as read (a type out of range is kCommLocal);
  // kCommLocal and 0 for the other kinds. The handle is a COM number on DOS
  // and an inherited descriptor on Linux.
  uint8_t CommType;
  int32_t CommHandle;
  uint16_t ConnectBaud;
  bool LocalMode;
  uint8_t GraphicsLevel;
  bool AnsiOn;
  Str255 UserName;
  int16_t TimeAllowed;
  StartTimeRecord StartTime;
  uint8_t CurFore;
  uint8_t CurBack;
  bool StatusRedraw;
  ExitHandler PrevExitHandler;
  MultitaskerValue MultitaskerKind;
  uint8_t PendingKey;
  bool KeyPending;
  bool KeyFromRemote;
  bool InChat;
  bool ChatEndRequest;
  int16_t PollCount;
  int32_t IdleBase;
  AnsiEmuState Ansi;
  // True once FossilInit found the driver: the exit handler's serial steps
  // only run on a port that was opened.
  bool PortOpen;
  // The caller's terminal takes UTF-8 (/U, or its answer to /A): bytes
  // 80h-FFh go out as their glyphs' UTF-8 and keys are decoded from it.
  bool CallerUtf8;
  CallerKeysState CallerKeys;
  // The last transmit found no room on the line: the next one waits for
  // room first, supervised by WhileOutputWaits (set once the port is open,
  // cleared by the exit handler). OutputWaiting is true during that turn, so
  // what the turn itself sends does not start another.
  bool OutputFull;
  bool OutputWaiting;
  void (*OutputWaitTurn)();
  // Local keys taken during output waits, console form, oldest first.
  uint8_t HeldLocalKeys[kHeldLocalKeysMax];
  uint8_t HeldLocalKeyCount;
};

// Zero at load; all kit state lives here.
extern DoorStateRecord DoorState;
