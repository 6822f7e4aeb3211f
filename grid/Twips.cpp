/*
 * Works out twips per pixel for each axis from the primary screen's logical dots per inch. Both
 * axes are read once into a function-local static. A missing screen or a non-positive resolution
 * counts as 96 dpi.
 */
#include "Twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace veltu {

namespace {

struct Factors {
  double X;
  double Y;
};

const Factors& ScreenFactors() {
  static const Factors factors = [] {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpiX = screen != nullptr && screen->logicalDotsPerInchX() > 0
                            ? screen->logicalDotsPerInchX()
                            : 96.0;
    const double dpiY = screen != nullptr && screen->logicalDotsPerInchY() > 0
                            ? screen->logicalDotsPerInchY()
                            : 96.0;
    // At 96 dpi both factors come to 1440 / 96 = 15.
    return Factors{1440.0 / dpiX, 1440.0 / dpiY};
  }();
  return factors;
}

}  // namespace

double TwipsPerPixelX() { return ScreenFactors().X; }
double TwipsPerPixelY() { return ScreenFactors().Y; }

}  // namespace veltu
