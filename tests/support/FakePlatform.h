#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

#include "platform/Platform.h"

namespace veltu::test {

// Records every message and answers from a script (Yes, or Ok, when the script
// is empty).
class ScriptedMessageBoxes : public MessageBoxes {
 public:
  struct Call {
    QString Text;
    QString Title;
    Buttons Kind;
  };
  Answer Show(QWidget*, const QString& text, const QString& title, Buttons buttons) override {
    Calls.push_back({text, title, buttons});
    if (!Answers.empty()) {
      Answer a = Answers.front();
      Answers.pop_front();
      return a;
    }
    return buttons == Buttons::Ok ? Answer::Ok : Answer::Yes;
  }
  QStringList Texts() const {
    QStringList out;
    for (const auto& c : Calls) out << c.Text;
    return out;
  }
  std::deque<Answer> Answers;
  std::vector<Call> Calls;
};

// Returns scripted paths (empty text, a cancel, when the script is empty).
class ScriptedFileDialogs : public FileDialogs {
 public:
  struct Call {
    bool Save;
    QString Title;
    QString InitialDir;
    QString DefaultName;
    QStringList Filters;
  };
  QString GetOpenFileName(QWidget*, const QString& title, const QString& initialDir,
                          const QString& defaultName, const QStringList& filters) override {
    return Next({false, title, initialDir, defaultName, filters});
  }
  QString GetSaveFileName(QWidget*, const QString& title, const QString& initialDir,
                          const QString& defaultName, const QStringList& filters) override {
    return Next({true, title, initialDir, defaultName, filters});
  }
  std::deque<QString> Paths;
  std::vector<Call> Calls;

 private:
  QString Next(Call call) {
    Calls.push_back(std::move(call));
    if (Paths.empty()) return {};
    QString p = Paths.front();
    Paths.pop_front();
    return p;
  }
};

class RecordingHelpViewer : public HelpViewer {
 public:
  void DisplayTopic(const QString& helpFile, const QString& topic) override {
    Shown.push_back({helpFile, topic});
  }
  void CloseAll() override { ++CloseAllCount; }
  std::vector<std::pair<QString, QString>> Shown;
  int CloseAllCount = 0;
};

class FixedClock : public Clock {
 public:
  double SecondsSinceMidnight() const override { return Seconds; }
  double Seconds = 36000.0;
};

class FixedScreen : public ScreenInfo {
 public:
  int HeightInTwips() const override { return Twips; }
  int Twips = 768 * 15;
};

// Reports a fixed amount of memory at hand (unknown by default).
class FixedMemory : public MemoryInfo {
 public:
  std::uint64_t AvailableBytes() const override { return Bytes; }
  std::uint64_t Bytes = kUnknown;
};

// One of each fake, ready to hand to a window as its Platform.
struct FakePlatform {
  ScriptedMessageBoxes Messages;
  ScriptedFileDialogs Files;
  RecordingHelpViewer Help;
  FixedClock Time;
  FixedScreen Screen;
  FixedMemory Memory;
  Platform Get() { return Platform{Messages, Files, Help, Time, Screen, Memory}; }
};

}  // namespace veltu::test
