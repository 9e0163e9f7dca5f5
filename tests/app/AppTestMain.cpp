// Test program of the desktop window: a Qt application on the offscreen platform with the
// imaging core, the preview cache and the program's resources started as the program does.
#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "ImagingStartup.h"
#include "KivImageAnimation.h"
#include "RunWindow.h"

int main(int argc, char** argv) {
  // The tests also run (for test discovery) where no display exists.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication Application(argc, argv);
  // The window's settings go to a test folder of Qt's (~/.qttest), never the user's, and every
  // run starts without any.
  QStandardPaths::setTestModeEnabled(true);
  QSettings(QStringLiteral("Tessary"), QStringLiteral("tessary")).clear();
  ::testing::InitGoogleTest(&argc, argv);
  InitImaging();
  InitKivImageAnimation();
  InitAppResources();
  int Result = RUN_ALL_TESTS();
  FreeKivImageAnimation();
  FreeImaging();
  return Result;
}
