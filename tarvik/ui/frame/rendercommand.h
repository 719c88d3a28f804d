#pragma once

// `tarvik --render FILE.kr OUT.png|OUT.svg [...]`: the chart of a
// measurement file as a picture, without a window and without a display
// (Qt's offscreen platform is chosen when there is none).
bool IsRenderRequest(int argc, char** argv);
// The exit code: 0 written, 2 wrong arguments or an unreadable file
// (nothing written), 1 the picture could not be written.
int RunRenderCommand(int argc, char** argv);

// What --help says of it: the usage line and the option's description.
extern const char* const kRenderUsageLine;
extern const char* const kRenderOptionText;
