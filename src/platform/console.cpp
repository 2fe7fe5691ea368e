#include "platform/console.h"

// Stand-ins: the text screen is not built yet.
void ConsoleInit() {}
bool ConsoleWindow(uint8_t, uint8_t, uint8_t, uint8_t) { return false; }
uint8_t ConsoleWindowLeft() { return 1; }
uint8_t ConsoleWindowTop() { return 1; }
uint8_t ConsoleWindowRight() { return 80; }
uint8_t ConsoleWindowBottom() { return 25; }
uint8_t ConsoleWhereX() { return 1; }
uint8_t ConsoleWhereY() { return 1; }
void ConsoleGotoXY(uint8_t, uint8_t) {}
uint8_t ConsoleTextAttr() { return 7; }
void ConsoleSetTextAttr(uint8_t) {}
void ConsoleTextColor(uint8_t) {}
void ConsoleTextBackground(uint8_t) {}
void ConsoleClrScr() {}
void ConsoleClrEol() {}
void ConsoleWriteChar(uint8_t) {}
void ConsoleWrite(const Str255&) {}
void ConsoleWriteLn() {}
void ConsoleReadLine(Str255* line) { line->len = 0; }
bool ConsoleKeyPressed() { return false; }
uint8_t ConsoleReadKey() { return 13; }
void ConsoleSound(uint16_t) {}
void ConsoleNoSound() {}
