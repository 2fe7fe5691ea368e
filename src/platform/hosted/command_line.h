// A hosted program's command line, as main received it. The words are
// served to the core through ArgCount and ArgWord (platform/process.h).
#pragma once

// Once, first thing in main.
void CommandLineSet(int argc, char** argv);
// True when a command-line word equals word (ASCII case ignored).
bool HostHasWord(const char* word);
