// --help and --version: the Linux program's usage and its version, for a
// sysop at a shell. /? stays the kit's own help screen.
#pragma once

// When the only word is --help or --version: its text on standard output,
// and the process ends with 0 before anything is opened or read. Returns
// for every other command line.
void AnswerHelpOrVersion(int argc, char** argv);
