// A caller's line as a hosted program serves it: the typed interface the
// FOSSIL register adapter (fossil_port.h) works over, which each hosted
// backend implements for its own descriptors or handles. Rates are bits per
// second; nothing here names an OS type.
//
// Every call returns at once except AwaitRoom and Drain, which wait, and
// only in the program's one wait (where the sysop's keys, the view, the
// deadlines and the signals are served too). After the line is gone (the
// peer hung up, the line failed or stalled past its limit, DTR was lowered,
// or it was released) every call is harmless and Carrier is false for good.
#pragma once
#include <stdint.h>

class Line {
 public:
  // Finds the line (the first call looks; later ones only report): true
  // while there is one and it was not released.
  virtual bool Open() = 0;
  // Raw eight data bits, no parity, one stop bit, at bitsPerSecond; 0, or a
  // rate the line cannot run, leaves the rate as it is. A line without a
  // rate (a socket) ignores it.
  virtual void SetRaw(uint32_t bitsPerSecond) = 0;
  // Queues ch and returns true; false only while the line is open and its
  // output has no room (nothing queued then). On a line that is gone the
  // byte is dropped and the call returns true.
  virtual bool Transmit(uint8_t ch) = 0;
  // Waits once in the program's one wait until the output may have room, a
  // limit of the line falls due (which may end it) or something else asks
  // for the program (a key, a signal). Returns at once when the line is
  // gone or has room. Repeated calls on a line that takes nothing back off
  // and end at its stall limit: a loop around it never spins.
  virtual void AwaitRoom() = 0;
  // Takes one received byte; false when none waits (the line may be read
  // first). Never waits.
  virtual bool Receive(uint8_t* ch) = 0;
  // A status look: the line may be read when that is due; never waits.
  virtual void Service() = 0;
  // The caller is there: the modem's DCD, or the peer has not hung up.
  virtual bool Carrier() = 0;
  virtual bool InputWaiting() const = 0;
  // Room for one more byte; nothing queued at all.
  virtual bool OutputRoom() const = 0;
  virtual bool OutputEmpty() const = 0;
  // Waits until everything queued has gone out, bounded by the stall limit
  // (and by a short grace once the process is ending).
  virtual void Drain() = 0;
  // Drops what is queued, and a serial port's own queue.
  virtual void Purge() = 0;
  // A modem hangs up (DTR drops); a line without modem control is closed on
  // the door's side, so the board sees the hang-up at once. What is queued
  // goes out only as far as the line takes it now: never waited for.
  virtual void LowerDtr() = 0;
  // What is queued goes out while the carrier is there (bounded as Drain),
  // then the line is given back with the settings it came with. Safe to
  // repeat.
  virtual void Release() = 0;

 protected:
  Line() = default;
  ~Line() = default;
};
