#pragma once

#include <QString>

// The plain-name rule. A name that comes from outside (QML, the network, a
// user's input) and becomes part of a path must be one plain path
// component: not empty, no '/', no '\\', no NUL or other control character,
// not beginning with '.', and at most 255 bytes in UTF-8. Such a name
// joined to a folder always names an entry directly inside that folder.
bool isPlainName(const QString& name);
