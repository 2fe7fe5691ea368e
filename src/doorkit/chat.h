// The sysop chat, run from inside GetKey on ALT-C.
#pragma once

void ChatMode();
