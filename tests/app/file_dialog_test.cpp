#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include "Comdlg_Function.h"
#include "platform/QtPlatform.h"

namespace veltu {
namespace {

std::string Shown(const QComboBox& combo) {
  QStringList texts;
  for (int i = 0; i < combo.count(); ++i) texts << combo.itemText(i);
  return texts.join(" | ").toStdString();
}

std::string Listed(const QListView& list) {
  QStringList names;
  const QAbstractItemModel* model = list.model();
  for (int r = 0; r < model->rowCount(list.rootIndex()); ++r)
    names << model->index(r, 0, list.rootIndex()).data().toString();
  names.sort();
  return names.join(", ").toStdString();
}

// The dialog reads its folder in the background: waits until it lists the
// expected names, and gives what it lists then or after five seconds.
std::string ListedOnceRead(const QListView& list, const std::string& expected) {
  const QDeadlineTimer deadline(5000);
  std::string names = Listed(list);
  while (names != expected && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    names = Listed(list);
  }
  return names;
}

// The matrix and results dialogs, as the user sees them: the filters read
// exactly as given, the first lists the text files, "All Files (*.*)" every
// file, one without an extension too.
TEST(FileDialogTest, TheFiltersReadAsGivenAndAllFilesListsEveryFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"matrix.txt", "fieldnotes", "notes.csv"}) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  for (const QFileDialog::AcceptMode mode : {QFileDialog::AcceptOpen, QFileDialog::AcceptSave}) {
    SCOPED_TRACE(mode == QFileDialog::AcceptOpen ? "Open" : "Save");
    QFileDialog dialog(nullptr, QStringLiteral("Open"), dir.path());
    SetUpFileDialog(dialog, QString(), ComdlgFilters(QString()), mode);
    dialog.show();
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(list, nullptr);

    EXPECT_EQ(Shown(*combo), "Text Files (*.txt) | All Files (*.*)");
    EXPECT_EQ(ListedOnceRead(*list, "matrix.txt"), "matrix.txt");

    // The user picks the second filter from the list.
    QTest::keyClick(combo, Qt::Key_Down);
    const std::string every = "fieldnotes, matrix.txt, notes.csv";
    EXPECT_EQ(ListedOnceRead(*list, every), every);
    EXPECT_EQ(combo->currentText(), "All Files (*.*)");
  }
}

TEST(FileDialogTest, SeveralPatternsOfOneFilterAreAllListed) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"a.bmp", "b.txt", "c"}) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QFileDialog dialog(nullptr, QStringLiteral("Open"), dir.path());
  SetUpFileDialog(dialog, QString(), {"Pictures and text (*.bmp;*.txt)", "*.bmp;*.txt"},
                  QFileDialog::AcceptOpen);
  dialog.show();
  auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(combo->currentText(), "Pictures and text (*.bmp;*.txt)");
  const std::string both = "a.bmp, b.txt";
  EXPECT_EQ(ListedOnceRead(*list, both), both);
}

}  // namespace
}  // namespace veltu
