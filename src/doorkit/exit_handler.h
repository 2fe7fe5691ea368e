// The kit's handler on the exit chain.
#pragma once

// Releases the port (after a colour reset while the carrier holds), restores
// the local cursor and colours, hands on to the handler before it.
void DoorExitProc();
