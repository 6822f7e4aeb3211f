#pragma once

#include <QPointer>
#include <QString>
#include <utility>
#include <vector>

#include "platform/Platform.h"

class QTextBrowser;

namespace veltu {

// The help viewer of the real program. A help file is a folder holding HTML
// topics ("Veltu Help.chm/Getting Started.htm") that stands beside the
// program: a help file named without a folder is looked up in programFolder,
// whatever the current folder, which every file dialog moves. Every topic is
// shown in a window of its own without owner; asking for a topic that already
// has a window brings that window to the front. A missing file or topic shows
// a short "not found" page. Help windows do not keep the program running.
class HelpWindowViewer : public HelpViewer {
 public:
  explicit HelpWindowViewer(QString programFolder) : mFolder(std::move(programFolder)) {}
  HelpWindowViewer(const HelpWindowViewer&) = delete;
  HelpWindowViewer& operator=(const HelpWindowViewer&) = delete;
  ~HelpWindowViewer() override;

  void DisplayTopic(const QString& helpFile, const QString& topic) override;
  void CloseAll() override;

  // The help windows that are open now, oldest first.
  std::vector<QTextBrowser*> Windows() const;

 private:
  struct Entry {
    QString Path;  // absolute path of the topic when it was asked for
    QPointer<QTextBrowser> Window;
  };
  QString mFolder;
  std::vector<Entry> mWindows;
};

// The page shown for a help file or topic that cannot be found in folder.
QString HelpNotFoundPage(const QString& helpFile, const QString& topic, const QString& folder);

}  // namespace veltu
