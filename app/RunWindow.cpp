#include "RunWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QStringList>

#include "ImagingStartup.h"
#include "KivImageAnimation.h"
#include "Main.h"
#include "ZulConsts.h"

void InitAppResources() { Q_INIT_RESOURCE(tessary); }

namespace {

// Shutdown runs in the reverse order of start-up, also when the event loop ends by an error.
class TModules {
public:
  TModules() {
    InitImaging();
    InitKivImageAnimation();
    InitApplicationFolders();
    InitAppResources();
  }
  TModules(const TModules&) = delete;
  TModules& operator=(const TModules&) = delete;
  ~TModules() {
    FreeKivImageAnimation();
    FreeImaging();
  }
};

} // namespace

int RunWindow(int argc, char** argv) {
  QApplication Application(argc, argv);
  // The window's class (X11) and application id (Wayland) name the menu entry, tessary.desktop,
  // so that the desktop shows the entry's name and icon for the window.
  QCoreApplication::setApplicationName(QStringLiteral("tessary"));
  QGuiApplication::setDesktopFileName(QStringLiteral("tessary"));
  // Qt has taken its own options (such as -platform) out of the arguments by now.
  const QStringList Arguments = QCoreApplication::arguments();
  TModules Modules;
  int ExitCode = 0;
  {
    TMainForm MainForm;
    MainForm.show();
    // A relative path would go wrong once a conversion changes the current folder.
    QStringList Files;
    for (const QString& Argument : Arguments.mid(1))
      Files << QFileInfo(Argument).absoluteFilePath();
    if (!Files.isEmpty())
      MainForm.OpenImageFiles(Files);
    ExitCode = QApplication::exec();
  }
  return ExitCode;
}
