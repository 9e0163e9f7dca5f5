/*
 * Finds a name by listing the resource folder and comparing each entry without regard to case; the
 * first match is returned.
 */
#include "RcDataResources.h"

#include <QDir>

namespace {
const QString RcDataFolder = QStringLiteral(":/rcdata/");
}

QString FindRcDataResource(const std::string& Name) {
  if (Name.empty())
    return {};
  const QString Wanted = QString::fromStdString(Name);
  const QStringList Entries = QDir(RcDataFolder).entryList(QDir::Files);
  for (const QString& Entry : Entries)
    if (Entry.compare(Wanted, Qt::CaseInsensitive) == 0)
      return RcDataFolder + Entry;
  return {};
}
