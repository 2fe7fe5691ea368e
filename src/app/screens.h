// The adopt and thanks screens, the progress bar and the key prompt.
#pragma once

void DrawFrame();
void DrawLogo();
void ShowAdoptScreen();
void ShowThanksScreen();
void RunProgressBar();
void PressEnter();
