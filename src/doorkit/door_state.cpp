/*
 * Gives the shared state record static storage, hence its zeroed start.
 */
#include "doorkit/door_state.h"

DoorStateRecord DoorState;
