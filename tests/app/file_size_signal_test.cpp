#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>

#include "FakePlatform.h"
#include "FileSizeLimit.h"
#include "ProgramState.h"
#include "frmMain.h"
#include "frmResults.h"
#include "platform/FileSizeSignal.h"

namespace veltu {
namespace {

// Below what either save writes: the default 20 x 20 matrix makes a file of
// about 1 KB, the report here one of 4 KB.
constexpr rlim_t kLimitBytes = 512;

// Each save goes through the program's own path, to path, while the file
// size limit is lowered to kLimitBytes, and returns the messages shown, or
// nothing when the limit could not be lowered. The limit is put back before
// anything else is written.
using Save = std::function<std::optional<QStringList>(const QString& path)>;

std::optional<QStringList> SaveMatrix(const QString& path) {
  test::FakePlatform fake;
  ProgramState state;
  frmMain main(state, fake.Get());
  main.Form_Load();
  fake.Files.Paths.push_back(path);
  {
    const test::FileSizeLimit limit(kLimitBytes, test::FileSizeLimit::Signal::kAsItIs);
    if (!limit.Active()) return std::nullopt;
    main.mnuFileSave_Click();
  }
  return fake.Messages.Texts();
}

std::optional<QStringList> SaveResultsFile(const QString& path) {
  test::FakePlatform fake;
  frmResults window(fake.Get(), nullptr);
  window.SetReport(QString(4096, u'x'));
  fake.Files.Paths.push_back(path);
  {
    const test::FileSizeLimit limit(kLimitBytes, test::FileSizeLimit::Signal::kAsItIs);
    if (!limit.Active()) return std::nullopt;
    window.cmdSave->click();
  }
  return fake.Messages.Texts();
}

// A save past the file size limit, in a child process that starts with
// SIGXFSZ at its default (as under a shell's ulimit -f) and calls what the
// program calls at start-up. Were the signal not ignored, it would end the
// child; ignored, the write fails and the save shows its error.
TEST(FileSizeSignal, ASavePastTheLimitFailsWithItsMessageAndTheProgramGoesOn) {
  struct Case {
    const char* name;
    Save save;
    const char* message;
  };
  const Case cases[] = {
      {"the matrix", SaveMatrix, "Error 08: Error writing file"},
      {"the results", SaveResultsFile, "Error 09: invalid file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Kept.txt");
    const QByteArray old = "Species A B\r\nSp1 1 0\r\nSp2 0 1\r\n\r\n";
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      ASSERT_EQ(file.write(old), old.size());
    }

    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_DFL);
      IgnoreFileSizeSignal();
      const std::optional<QStringList> shown = c.save(path);
      int code = 0;
      if (!shown) {
        std::fprintf(stderr, "the file size limit could not be lowered\n");
        code = 2;
      } else if (*shown != QStringList{c.message}) {
        std::fprintf(stderr, "shown: %s\n", qPrintable(shown->join(" | ")));
        code = 3;
      }
      std::fflush(stderr);
      _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status)) {
      ADD_FAILURE() << "ended by signal " << WTERMSIG(status) << " (SIGXFSZ is " << SIGXFSZ << ")";
    } else {
      EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's output above";
    }

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Kept.txt"});
  }
}

}  // namespace
}  // namespace veltu
