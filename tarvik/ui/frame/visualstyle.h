#pragma once

// The visual style commands 205-219 on Qt's styles and palettes. The look
// numbers stay those of the commands, since the number is what is stored.
//   207               the Windows style where Qt has it, else Fusion
//   215, 216, 217, 218 Fusion with a blue, black, silver or aqua palette
//   211-214 and others Fusion with the palette chosen last (blue at first)
//   205, 206, 208-210, 219 Fusion with the desktop's light palette
namespace visual_style {

// Sets the application's style and palette for the look number.
void Apply(int look);

}  // namespace visual_style
