#include "doorkit/chat.h"

// Stand-in: no chat yet.
void ChatMode() {}
