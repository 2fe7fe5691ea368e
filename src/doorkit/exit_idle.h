// The inactivity limit and the kit's exit handler.
#pragma once
#include <stdint.h>

void ResetIdleTimer();
int32_t IdleSeconds();
// Ends the process (exit code 0) once the caller has been idle for the limit.
void CheckInactivity();
// The exit handler: releases the port, restores the local cursor and colours,
// hands on to the handler before it.
void DoorExitProc();
