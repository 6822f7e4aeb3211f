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

#include <initializer_list>
#include <memory>
#include <string>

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

// A folder holding empty files of the given names, and a dialog set up with
// the given filters and shown on it.
class FileDialogTest : public ::testing::Test {
 protected:
  void Show(std::initializer_list<const char*> files, const QStringList& filters,
            QFileDialog::AcceptMode mode) {
    ASSERT_TRUE(mDir.isValid());
    for (const char* name : files) {
      QFile file(mDir.filePath(name));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    mDialog = std::make_unique<QFileDialog>(nullptr, QStringLiteral("Open"), mDir.path());
    SetUpFileDialog(*mDialog, QString(), filters, mode);
    mDialog->show();
    combo = mDialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    list = mDialog->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(list, nullptr);
  }

  QComboBox* combo = nullptr;
  QListView* list = nullptr;

 private:
  QTemporaryDir mDir;
  std::unique_ptr<QFileDialog> mDialog;
};

// The matrix and results dialogs, as the user sees them: the filters read
// exactly as given, the first lists the text files, "All Files (*.*)" every
// file, one without an extension too.
TEST_F(FileDialogTest, TheFiltersReadAsGivenAndAllFilesListsEveryFile) {
  for (const QFileDialog::AcceptMode mode : {QFileDialog::AcceptOpen, QFileDialog::AcceptSave}) {
    SCOPED_TRACE(mode == QFileDialog::AcceptOpen ? "Open" : "Save");
    Show({"matrix.txt", "fieldnotes", "notes.csv"}, ComdlgFilters(QString()), mode);
    EXPECT_EQ(Shown(*combo), "Text Files (*.txt) | All Files (*.*)");
    EXPECT_EQ(ListedOnceRead(*list, "matrix.txt"), "matrix.txt");

    // The user picks the second filter from the list.
    QTest::keyClick(combo, Qt::Key_Down);
    const std::string every = "fieldnotes, matrix.txt, notes.csv";
    EXPECT_EQ(ListedOnceRead(*list, every), every);
    EXPECT_EQ(combo->currentText(), "All Files (*.*)");
  }
}

TEST_F(FileDialogTest, SeveralPatternsOfOneFilterAreAllListed) {
  Show({"a.bmp", "b.txt", "c"}, {"Pictures and text (*.bmp;*.txt)", "*.bmp;*.txt"},
       QFileDialog::AcceptOpen);
  EXPECT_EQ(combo->currentText(), "Pictures and text (*.bmp;*.txt)");
  const std::string both = "a.bmp, b.txt";
  EXPECT_EQ(ListedOnceRead(*list, both), both);
}

}  // namespace
}  // namespace veltu
