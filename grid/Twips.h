#pragma once

namespace veltu {

// Twips (1/1440 inch) per pixel of the screen, from its logical resolution:
// 15 at 96 dpi. Read once and kept for the life of the program.
double TwipsPerPixelX();
double TwipsPerPixelY();

}  // namespace veltu
