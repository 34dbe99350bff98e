#pragma once

#include <QPixmap>
#include <QString>

// An image of the program's resources, read by the reader of its own format (its suffix). Qt
// otherwise offers a file to every image plugin of the system first, loading them all: the
// longest part of reading the first image of a run.
QPixmap resourcePixmap(const QString& path);
