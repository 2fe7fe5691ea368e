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

enum DropKindValue : uint8_t {
  kDropLocal = 1,
  kDropDoorSys = 2,
  kDropDorinfo = 3,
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

struct DoorStateRecord {
  Str255 ConfigFileName;
  Str255 SysopFirst;
  Str255 SysopLast;
  uint8_t DropKind;
  Str255 DropPath;
  uint8_t NodeNumber;
  int16_t ComPort;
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
};

// Zero at load; all kit state lives here.
extern DoorStateRecord DoorState;
