// The application's lines of the configuration file.
#pragma once

// Step delay, adopt lines and thanks lines from "vrasko.cfg".
void ReadAppConfig();
