/*
 * Shows help topics in QTextBrowser windows without owner, one window for each absolute topic
 * path. Entries pair that path with a QPointer, so a window the user closes deletes itself, turns
 * null and is pruned at the next DisplayTopic. Each window's caption follows its document title,
 * including after link navigation.
 */
#include "platform/HelpWindowViewer.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <algorithm>

namespace veltu {

namespace {

constexpr int kHelpWidth = 640;
constexpr int kHelpHeight = 560;

void SetCaption(QTextBrowser* window) {
  const QString title = window->documentTitle();
  // An empty document title leaves the bare caption.
  window->setWindowTitle(title.isEmpty() ? QStringLiteral("Veltu Help")
                                         : QStringLiteral("Veltu Help - ") + title);
}

}  // namespace

QString HelpNotFoundPage(const QString& helpFile, const QString& topic, const QString& folder) {
  return QStringLiteral(
             "<html><head><title>Not found</title></head><body>"
             "<h2>Help topic not found</h2>"
             "<p>The topic &ldquo;%1&rdquo; of the help file &ldquo;%2&rdquo; was not "
             "found in the folder &ldquo;%3&rdquo;.</p>"
             "<p>The help file is looked up in the program's folder.</p></body></html>")
      .arg(topic.toHtmlEscaped(), helpFile.toHtmlEscaped(),
           QDir::toNativeSeparators(folder).toHtmlEscaped());
}

HelpWindowViewer::~HelpWindowViewer() {
  // Windows already closed have a null pointer, and deleting null does nothing.
  for (auto& entry : mWindows) delete entry.Window.data();
}

void HelpWindowViewer::DisplayTopic(const QString& helpFile, const QString& topic) {
  std::erase_if(mWindows, [](const Entry& e) { return e.Window.isNull(); });
  // For example, "Veltu Help.chm" with "Results.htm" becomes <folder>/Veltu Help.chm/Results.htm.
  // The topic is looked up by this absolute path.
  const QString path =
      QFileInfo(QDir(mFolder).filePath(helpFile + u'/' + topic)).absoluteFilePath();

  auto found = std::find_if(mWindows.begin(), mWindows.end(),
                            [&](const Entry& e) { return e.Path == path; });
  QTextBrowser* window = found != mWindows.end() ? found->Window.data() : nullptr;
  if (window == nullptr) {
    window = new QTextBrowser();  // no owner: help stays usable beside every window
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Closing a help window never counts toward ending the program.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->resize(kHelpWidth, kHelpHeight);
    // The caption changes when the user follows a link inside the window.
    QObject::connect(window, &QTextBrowser::sourceChanged, window,
                     [window](const QUrl&) { SetCaption(window); });
    mWindows.push_back({path, window});
  }

  // A missing topic keeps its entry, so asking again re-checks the file in the same window.
  if (QFileInfo(path).isFile()) {
    window->setSource(QUrl::fromLocalFile(path));
  } else {
    window->setHtml(HelpNotFoundPage(helpFile, topic, mFolder));
  }
  SetCaption(window);
  window->show();
  window->raise();
  window->activateWindow();
}

void HelpWindowViewer::CloseAll() {
  for (auto& entry : mWindows) {
    if (!entry.Window.isNull()) entry.Window->close();
  }
  // close() deletes each window through WA_DeleteOnClose, so the list is emptied as well.
  mWindows.clear();
}

std::vector<QTextBrowser*> HelpWindowViewer::Windows() const {
  std::vector<QTextBrowser*> open;
  for (const auto& entry : mWindows) {
    if (!entry.Window.isNull() && entry.Window->isVisible()) open.push_back(entry.Window.data());
  }
  return open;
}

}  // namespace veltu
