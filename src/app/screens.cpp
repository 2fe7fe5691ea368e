#include "app/screens.h"

// Stand-ins: the screens are not built yet.
void DrawFrame() {}
void DrawLogo() {}
void ShowAdoptScreen() {}
void ShowThanksScreen() {}
void RunProgressBar() {}
void PressEnter() {}
