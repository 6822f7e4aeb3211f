#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "RunSettings.h"

class QWidget;

namespace veltu {

// Message boxes. Errors and warnings of the system are titled "Veltu Error"
// and show no icon.
class MessageBoxes {
 public:
  enum class Buttons { Ok, YesNo };
  enum class Answer { Ok, Yes, No };
  virtual ~MessageBoxes() = default;
  virtual Answer Show(QWidget* owner, const QString& text, const QString& title,
                      Buttons buttons) = 0;
};

// The platform's open and save dialogs. Each returns the chosen path, or the
// empty text when the user cancels. Neither asks before overwriting nor
// requires an existing file; both start in initialDir with defaultName in the
// name box.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  virtual QString GetOpenFileName(QWidget* owner, const QString& title, const QString& initialDir,
                                  const QString& defaultName, const QStringList& filters) = 0;
  virtual QString GetSaveFileName(QWidget* owner, const QString& title, const QString& initialDir,
                                  const QString& defaultName, const QStringList& filters) = 0;
};

// Help topics shown in windows of their own.
class HelpViewer {
 public:
  virtual ~HelpViewer() = default;
  virtual void DisplayTopic(const QString& helpFile, const QString& topic) = 0;
  virtual void CloseAll() = 0;
};

// Facts about the screen that start-up needs.
class ScreenInfo {
 public:
  virtual ~ScreenInfo() = default;
  virtual int HeightInTwips() const = 0;
};

// The memory the program can still take. Linux grants large allocations
// and ends the program later, when their pages are touched and none are
// left; so a Run or an Open that would need more is refused before it starts.
class MemoryInfo {
 public:
  static constexpr std::uint64_t kUnknown = UINT64_MAX;
  virtual ~MemoryInfo() = default;
  // Bytes the program can take now beyond what it holds: the least that the
  // system's free and reclaimable memory, a limit on the process and a limit
  // on its control group leave; kUnknown when nothing tells.
  virtual std::uint64_t AvailableBytes() const = 0;
};

// Every platform effect the windows use, handed to them at construction.
struct Platform {
  MessageBoxes& Messages;
  FileDialogs& Files;
  HelpViewer& Help;
  Clock& Time;
  ScreenInfo& Screen;
  MemoryInfo& Memory;
};

}  // namespace veltu
