#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "frmAbout.h"

namespace veltu {
namespace {

// Shows the About box modal over owner, runs what while it is shown, and
// returns whether that unloaded it (if not, it is closed so the test goes on).
bool WhileShown(QWidget* owner, const std::function<void(frmAbout*)>& what) {
  bool unloaded = false;
  QTimer act;
  act.setSingleShot(true);
  QObject::connect(&act, &QTimer::timeout, [&] {
    auto* about = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
    ASSERT_NE(about, nullptr);
    what(about);
    unloaded = !about->isVisible();
    if (!unloaded) about->done(QDialog::Rejected);
  });
  act.start(0);
  frmAbout::ShowModal(owner);
  return unloaded;
}

TEST(frmAboutTest, ShowsTheNameTheVersionAndThePictures) {
  QWidget owner;
  owner.show();
  frmAbout about(&owner);
  about.Form_Load();
  EXPECT_EQ(about.windowTitle(), "About Veltu");
  EXPECT_EQ(about.size(), QSize(370, 185));
  EXPECT_EQ(about.parentWidget(), &owner);
  EXPECT_TRUE(about.HasBackgroundPicture());
  EXPECT_TRUE(about.HasSquarePicture());
  EXPECT_EQ(frmAbout::kSquare, QRect(16, 16, 153, 153));

  EXPECT_EQ(about.lblName->text(), "Veltu");
  EXPECT_EQ(about.lblName->pos(), QPoint(235, 16));
  EXPECT_EQ(about.lblName->font().family(), "Times New Roman");
  EXPECT_EQ(about.lblName->font().pointSize(), 24);
  EXPECT_EQ(about.lblName->palette().color(QPalette::WindowText), QColor(Qt::white));
  EXPECT_EQ(about.lblVersion->text(), "Version 1.0");
  EXPECT_EQ(about.lblVersion->pos(), QPoint(240, 60));
  EXPECT_EQ(about.cmdClose->text(), "Close");
  EXPECT_EQ(about.cmdClose->geometry(), QRect(232, 144, 73, 25));
  // The name and the version fit beside the square picture and above Close.
  EXPECT_LE(about.lblName->geometry().right(), 369);
  EXPECT_LT(about.lblVersion->geometry().bottom(), 144);
}

TEST(frmAboutTest, CloseOrClosingItAnyOtherWayUnloadsIt) {
  QWidget owner;
  owner.show();
  const std::function<void(frmAbout*)> ways[] = {
      [](frmAbout* about) { about->cmdClose->click(); },
      [](frmAbout* about) { about->close(); },
  };
  for (const auto& way : ways) {
    bool modal = false;
    EXPECT_TRUE(WhileShown(&owner, [&](frmAbout* about) {
      modal = about->isModal() && about->parentWidget() == &owner;
      way(about);
    }));
    EXPECT_TRUE(modal);
  }
}

}  // namespace
}  // namespace veltu
