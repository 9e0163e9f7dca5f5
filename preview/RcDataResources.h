// Named data blobs built into the program (Qt resources under ":/rcdata/"), looked up by name
// without regard to letter case, as resource names always have been.
#pragma once

#include <QString>
#include <string>

// The resource path of the blob named Name, or an empty text when there is none.
QString FindRcDataResource(const std::string& Name);
