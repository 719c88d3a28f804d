#pragma once

// The commands of the klv7306 tool. Each takes its own arguments (argv[0]
// is the command's name) and returns the exit code.
int RunArchiveCommand(int argc, char** argv);
int RunMonitorCommand(int argc, char** argv);
int RunConvertCommand(int argc, char** argv);
int RunPortsCommand(int argc, char** argv);
int RunRecoverCommand(int argc, char** argv);
int RunStatsCommand(int argc, char** argv);
