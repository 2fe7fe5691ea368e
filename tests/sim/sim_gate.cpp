// The interrupt gate: every call recorded, scripted answers first, then a
// FOSSIL driver on 14h and plain DOS 6.22 without a multitasker.
#include "platform/gate.h"
#include "sim.h"
#include "sim_machine.h"

using sim::detail::M;

namespace sim::detail {

bool CarrierNow() {
  return M().carrier && M().nowMs < M().carrierDropMs;
}

}  // namespace sim::detail

namespace {

bool ReceivedDue() {
  return !M().remote.empty() && M().remote.front().atMs <= M().nowMs;
}

// AH line status, AL modem status, as functions 00h, 01h and 03h give them.
uint16_t FossilStatus() {
  uint8_t line = 0x60;  // transmitter holding register and shift register empty
  if (ReceivedDue()) {
    line |= 0x01;
  }
  uint8_t modem = 0x08;  // always set by FOSSIL drivers
  if (sim::detail::CarrierNow()) {
    modem |= 0x80;
  }
  return MakeWord(line, modem);
}

void Fossil(Registers& regs) {
  switch (HighByte(regs.ax)) {
    case 0x00:
    case 0x03:
      regs.ax = FossilStatus();
      return;
    case 0x01:
      M().transmitted.push_back(static_cast<char>(LowByte(regs.ax)));
      regs.ax = FossilStatus();
      return;
    case 0x02:
      if (!ReceivedDue()) {
        regs.ax = 0x8000;  // timed out
        return;
      }
      regs.ax = M().remote.front().byte;
      M().remote.pop_front();
      return;
    case 0x04:
      if (M().fossilPresent) {
        regs.ax = 0x1954;
        regs.bx = 0x051E;  // revision 5, functions up to 1Eh
      } else {
        regs.ax = 0;
      }
      return;
    case 0x06:
      if (LowByte(regs.ax) == 0 && M().dtrDropsCarrier) {
        M().carrier = false;
      }
      return;
    default:
      return;  // 05h, 08h, 09h, 1Eh and the rest: recorded only
  }
}

void Dos(Registers& regs) {
  if (regs.ax == 0x2B01) {
    regs.ax = MakeWord(HighByte(regs.ax), 0xFF);  // not a date: no DESQview
    return;
  }
  if (HighByte(regs.ax) == 0x30) {
    regs.ax = MakeWord(22, 6);
  }
}

void Multiplex(Registers& regs) {
  if (regs.ax == 0x1600) {
    regs.ax = 0x1600;  // AL 0: no Windows enhanced mode
  }
}

}  // namespace

void CallInterrupt(uint8_t number, Registers* regs) {
  sim::GateCall call{number, *regs, *regs, sim::NowMs()};
  auto script = M().scripts.find({number, HighByte(regs->ax)});
  if (script != M().scripts.end()) {
    script->second(*regs);
  } else if (number == 0x14) {
    Fossil(*regs);
  } else if (number == 0x21) {
    Dos(*regs);
  } else if (number == 0x2F) {
    Multiplex(*regs);
  }
  call.out = *regs;
  auto& log = M().gateLog;
  if (log.size() >= sim::detail::kGateLogCap) {
    log.erase(log.begin(), log.begin() + static_cast<long>(log.size() / 2));
  }
  log.push_back(call);
}

namespace sim {

const std::vector<GateCall>& GateLog() {
  return M().gateLog;
}
void ClearGateLog() {
  M().gateLog.clear();
}

void ScriptInterrupt(uint8_t number, uint8_t ah, std::function<void(Registers&)> answer) {
  M().scripts[{number, ah}] = std::move(answer);
}

void SetFossilPresent(bool present) {
  M().fossilPresent = present;
}
void SetCarrier(bool on) {
  M().carrier = on;
  M().carrierDropMs = detail::kNever;
}
void DropCarrierAt(uint32_t atMs) {
  M().carrierDropMs = detail::AbsoluteTime(atMs);
}
void PushRemote(const std::string& bytes, uint32_t atMs) {
  detail::Schedule(M().remote, detail::AbsoluteTime(atMs), bytes);
}
void SetDtrDropsCarrier(bool drops) {
  M().dtrDropsCarrier = drops;
}
const std::string& Transmitted() {
  return M().transmitted;
}
void ClearTransmitted() {
  M().transmitted.clear();
}

}  // namespace sim
