#pragma once

#include "ProgramState.h"
#include "RunSettings.h"
#include "platform/Platform.h"
#include "platform/QtPlatform.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <cstdint>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

namespace veltu {

class Grid;
class frmConfirmExit;

// The start-up window: the matrix grid, its dimensions, the choices of null
// hypothesis, assumptions and statistic, Run, Advanced Options and the menus.
// The controls are public because the Run, the report and the matrix file
// read and write them directly.
class frmMain : public QMainWindow {
  Q_OBJECT

 public:
  frmMain(ProgramState& state, Platform platform, QWidget* parent = nullptr);
  ~frmMain() override;

  ProgramState& State() { return mState; }
  const ProgramState& State() const { return mState; }
  Platform GetPlatform() const { return mPlatform; }

  // The choice controls as the engine and the report read them.
  HypothesisChoices ReadHypothesisChoices() const;

  // Fits fra1 and shp1 to the grid's drawn area.
  void GridFrameResize();
  // Brings the grid to the dimension boxes and rewrites the label's brackets.
  void GridResize();

  void Form_Load();
  void Form_QueryUnload(std::int16_t& cancel, std::int16_t unloadMode);

  void chkAIn_Click();
  void optH01_Click();
  void optH02_Click();
  void optH03_Click();
  void cmdRun_Click();
  void cmdOptions_Click();
  void grd1_MouseMove(float x, float y);
  void mnuAnalysisOptions_Click();
  void mnuAnalysisRun_Click();
  void mnuFileExit_Click();
  void mnuFileOpen_Click();
  void mnuFileSave_Click();
  void mnuHelpAbout_Click();
  void mnuHelpHelp_Click();
  void mnuMatrixClear_Click();
  void mnuMatrixDimensions_Click();
  void mnuMatrixHeaders_Click();

  // The exit confirmation while it is loaded (shown or hidden), else null.
  frmConfirmExit* ConfirmExitWindow() const;
  bool HasBackgroundPicture() const;

  static constexpr int kDesignWidth = 678;
  static constexpr int kDesignHeight = 608;

  QLabel* lbl1;
  QLabel* lbl2;
  QLabel* lbl3;
  QLabel* lbl4;
  QLabel* lbl5;
  QLabel* lbl6;
  Grid* grd1;
  QFrame* fra1;
  QFrame* fra2;
  QFrame* fra3;
  QFrame* fra4;
  QFrame* fra5;
  QGroupBox* fra6;
  QFrame* fra7;
  QFrame* shp1;
  QFrame* shp2;
  QFrame* shp3;
  QFrame* shp4;
  QFrame* shp5;
  QFrame* shp6;
  QFrame* shp7;
  QFrame* lin1;
  QLineEdit* txtRows;
  QLineEdit* txtCols;
  QRadioButton* optH01;
  QRadioButton* optH02;
  QRadioButton* optH03;
  QLineEdit* txtHA;
  QCheckBox* chkAIn;
  QRadioButton* optAIn0;
  QRadioButton* optAIn50;
  QRadioButton* optAIn100;
  QCheckBox* chkASiEq;
  QCheckBox* chkASpEq;
  QLabel* lblStatistic;
  QComboBox* cboStatistic;
  QPushButton* cmdRun;
  QPushButton* cmdOptions;

  QMenu* mnuFile;
  QAction* mnuFileOpen;
  QAction* mnuFileSave;
  QAction* mnuMatrixDivider;
  QAction* mnuFileExit;
  QMenu* mnuMatrix;
  QAction* mnuMatrixDimensions;
  QAction* mnuMatrixHeaders;
  QAction* mnuMatrixClear;
  QMenu* mnuAnalysis;
  QAction* mnuAnalysisOptions;
  QAction* mnuAnalysisDivider;
  QAction* mnuAnalysisRun;
  QMenu* mnuHelp;
  QAction* mnuHelpHelp;
  QAction* mnuHelpDivider;
  QAction* mnuHelpAbout;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls(QWidget* surface);
  void BuildMenus();

  ProgramState& mState;
  Platform mPlatform;
  // The saved design of grd1, read by the grid when the window loads.
  MemoryPropertyStore mGridDesign;
  QPointer<frmConfirmExit> mConfirmExit;
  // Set by a confirmed exit, so that the close that follows is not asked again.
  bool mExitConfirmed = false;
};

}  // namespace veltu
