#pragma once

#include <QString>

// The program's per-user temporary folder: $XDG_RUNTIME_DIR/TillvaneTemp/ when that folder
// exists, else <temp>/TillvaneTemp-<uid>/. It is only used when it is a real folder of ours.
namespace tempFolder {
QString path();
// True when the path is absent, or is a folder (not a link) owned by the current user.
bool isSafeToUse(const QString& folderPath);
// Creates the folder with mode 0700 when missing; false (and a debug line) when it is unsafe.
bool ensure(const QString& folderPath);
} // namespace tempFolder
