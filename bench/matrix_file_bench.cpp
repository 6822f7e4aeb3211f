// Reading and writing matrix files of the size users open: a 2000 x 2000
// matrix about half of whose cells are ones.
//
// With VELTU_OPEN_SIZE=n in the environment the program also saves an n x n
// matrix through the main window, opens the file in a new window, checks that
// the grid reads back as it was saved and deletes the file; the file goes to
// TMPDIR (else /tmp). VELTU_OPEN_ONES=1 puts ones in about half of the cells;
// without it every data cell is 0, as after Matrix > Matrix Dimensions. Only
// the open is timed. Run it alone to see the open's peak memory:
//   VELTU_OPEN_SIZE=32767 /usr/bin/time -v build/bench/matrix_file_bench --benchmark_filter=Open
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>

#include "Grid.h"
#include "MatrixFile_Procedures.h"
#include "ProgramState.h"
#include "frmMain.h"
#include "platform/SystemMemory.h"

namespace {

using veltu::SparseArray;

SparseArray RandomMatrix(std::int32_t rows, std::int32_t cols) {
  SparseArray cells;
  std::mt19937 random(2000);
  cells.sValue(0, 0, "Species");
  for (std::int32_t j = 1; j <= cols; ++j) cells.sValue(0, j, QString("Site%1").arg(j));
  for (std::int32_t i = 1; i <= rows; ++i) {
    cells.sValue(i, 0, QString("Sp%1").arg(i));
    for (std::int32_t j = 1; j <= cols; ++j)
      if (random() % 2 == 0) cells.sValue(i, j, "1");
  }
  return cells;
}

const QByteArray& FileBytes(std::int32_t size) {
  static const QByteArray bytes = veltu::MatrixFileBytes(RandomMatrix(size, size), size, size);
  return bytes;
}

void BM_ParseMatrixBytes(benchmark::State& state) {
  const QByteArray& bytes = FileBytes(2000);
  for (auto _ : state) {
    veltu::MatrixTextFile file = veltu::ParseMatrixBytes(bytes);
    benchmark::DoNotOptimize(file.Rows);
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ParseMatrixBytes)->Unit(benchmark::kMillisecond);

// The same file written on a desktop whose code page is Windows-1252: its
// corner caption is not valid UTF-8, so the whole file is decoded twice.
void BM_ParseMatrixBytesWindows1252(benchmark::State& state) {
  QByteArray bytes = FileBytes(2000);
  bytes.replace(0, 7,
                "Esp\xE8"
                "ce");
  for (auto _ : state) {
    veltu::MatrixTextFile file = veltu::ParseMatrixBytes(bytes);
    benchmark::DoNotOptimize(file.Rows);
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ParseMatrixBytesWindows1252)->Unit(benchmark::kMillisecond);

void BM_MatrixFileBytes(benchmark::State& state) {
  const SparseArray cells = RandomMatrix(2000, 2000);
  for (auto _ : state) {
    QByteArray bytes = veltu::MatrixFileBytes(cells, 2000, 2000);
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_MatrixFileBytes)->Unit(benchmark::kMillisecond);

// The platform of a window that nobody watches: the dialogs return the one
// path, messages go to the standard error, the memory is the system's.
struct QuietPlatform : veltu::MessageBoxes,
                       veltu::FileDialogs,
                       veltu::HelpViewer,
                       veltu::Clock,
                       veltu::ScreenInfo {
  Answer Show(QWidget*, const QString& text, const QString&, Buttons) override {
    Messages << text;
    std::fprintf(stderr, "Message: %s\n", qPrintable(text));
    return Answer::Ok;
  }
  QString GetOpenFileName(QWidget*, const QString&, const QString&, const QString&,
                          const QStringList&) override {
    return Path;
  }
  QString GetSaveFileName(QWidget*, const QString&, const QString&, const QString&,
                          const QStringList&) override {
    return Path;
  }
  void DisplayTopic(const QString&, const QString&) override {}
  void CloseAll() override {}
  double SecondsSinceMidnight() const override { return 0; }
  int HeightInTwips() const override { return 1200 * 15; }
  veltu::Platform Get() { return {*this, *this, *this, *this, *this, Memory}; }

  QString Path;
  QStringList Messages;
  veltu::SystemMemoryInfo Memory;
};

using CellMap = std::map<std::pair<std::int32_t, std::int32_t>, QString>;

CellMap MapOf(const SparseArray& cells) {
  CellMap map;
  cells.ForEachCell([&](std::int32_t r, std::int32_t c, const QString& text) {
    map[{r, c}] = text;
  });
  return map;
}

double PeakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A line of /proc/self/status ("VmRSS", "VmHWM") in megabytes. Writing 5 to
// /proc/self/clear_refs starts VmHWM, the peak, again from the present size.
double StatusMegabytes(const char* key) {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(QByteArray(key) + ':'))
      return line.mid(line.indexOf(':') + 1).trimmed().split(' ').front().toDouble() / 1024.0;
  return 0;
}

void RestartPeak() {
  QFile clearRefs("/proc/self/clear_refs");
  if (clearRefs.open(QIODevice::WriteOnly)) clearRefs.write("5");
}

void BM_OpenSavedMatrixInTheWindow(benchmark::State& state, std::int32_t size, bool ones) {
  const char* tmp = std::getenv("TMPDIR");
  QuietPlatform platform;
  platform.Path = QDir(tmp != nullptr ? tmp : "/tmp").filePath("veltu_open_bench.txt");
  CellMap saved;
  {
    veltu::ProgramState programState;
    veltu::frmMain main(programState, platform.Get());
    main.Form_Load();
    main.txtRows->setText(QString::number(size));
    main.txtCols->setText(QString::number(size));
    main.GridResize();
    if (ones) {
      SparseArray cells = main.grd1->GetMatrix();
      std::mt19937 random(2000);
      for (std::int32_t i = 1; i <= size; ++i)
        for (std::int32_t j = 1; j <= size; ++j)
          if (random() % 2 == 0) cells.sValue(i, j, "1");
      main.grd1->SetMatrix(cells, 0, 0);
    }
    saved = MapOf(main.grd1->GetMatrix());
    QElapsedTimer timer;
    timer.start();
    main.mnuFileSave_Click();
    std::printf("Saved %d x %d in %.1f s: %lld bytes; peak resident size so far %.0f MB\n", size,
                size, timer.elapsed() / 1000.0, static_cast<long long>(QFile(platform.Path).size()),
                PeakResidentMegabytes());
    std::fflush(stdout);
  }
  for (auto _ : state) {
    veltu::ProgramState programState;
    veltu::frmMain main(programState, platform.Get());
    main.Form_Load();
    // The saving window's memory goes back to the system, so that what the
    // open takes shows.
    malloc_trim(0);
    RestartPeak();
    const double residentBefore = StatusMegabytes("VmRSS");
    QElapsedTimer timer;
    timer.start();
    main.mnuFileOpen_Click();
    const double seconds = timer.elapsed() / 1000.0;
    state.SetIterationTime(seconds);
    std::printf("Opened in %.1f s; resident size %.0f MB before, at most %.0f MB during the open; "
                "peak resident size of the process %.0f MB\n",
                seconds, residentBefore, StatusMegabytes("VmHWM"), PeakResidentMegabytes());
    const bool same = platform.Messages.isEmpty() && main.grd1->Rows() == size &&
                      main.grd1->Cols() == size && MapOf(main.grd1->GetMatrix()) == saved;
    std::printf("The grid reads back as saved: %s\n", same ? "yes" : "NO");
    std::fflush(stdout);
    if (!same) state.SkipWithError("the grid does not read back as saved");
  }
  QFile::remove(platform.Path);
}

}  // namespace

int main(int argc, char** argv) {
  // The window needs an application; without a display it runs offscreen.
  if (std::getenv("DISPLAY") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  if (const char* size = std::getenv("VELTU_OPEN_SIZE")) {
    const char* ones = std::getenv("VELTU_OPEN_ONES");
    benchmark::RegisterBenchmark("BM_OpenSavedMatrixInTheWindow", BM_OpenSavedMatrixInTheWindow,
                                 static_cast<std::int32_t>(std::atoi(size)),
                                 ones != nullptr && std::string(ones) == "1")
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
