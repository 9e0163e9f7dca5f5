// Test program of the desktop window: a Qt application on the offscreen platform with the
// imaging core, the preview cache and the program's resources started as the program does.
#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ImagingStartup.h"
#include "KivImageAnimation.h"
#include "RunWindow.h"

int main(int argc, char** argv) {
  // The tests also run (for test discovery) where no display exists.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication Application(argc, argv);
  // The window's settings go to a folder of this process's own, never the user's: ctest runs
  // several test processes at once, and one must not read or clear another's settings.
  QStandardPaths::setTestModeEnabled(true);
  const QTemporaryDir SettingsFolder(QDir::tempPath() + QStringLiteral("/tessary-app-settings-XXXXXX"));
  if (!SettingsFolder.isValid())
    return 1;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, SettingsFolder.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, SettingsFolder.path());
  ::testing::InitGoogleTest(&argc, argv);
  InitImaging();
  InitKivImageAnimation();
  InitAppResources();
  int Result = RUN_ALL_TESTS();
  FreeKivImageAnimation();
  FreeImaging();
  return Result;
}
