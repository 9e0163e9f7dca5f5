/*
 * fromUserInput turns a plain path or host name into a URL.
 */
#include "ZulFuncOpen.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

bool TZulOpen::Open(const std::string& sCommand) {
  QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(sCommand)));
  return true;
}
