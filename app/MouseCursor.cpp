#include "MouseCursor.h"

#include <QCursor>
#include <QGuiApplication>

void SetMouseCursor(TCursor Cursor) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
    return;
  // Qt keeps override cursors on a stack; this routine sets one cursor state instead.
  while (QGuiApplication::overrideCursor() != nullptr)
    QGuiApplication::restoreOverrideCursor();
  if (Cursor == crHourGlass)
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}
