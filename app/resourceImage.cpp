/*
 * Reads a resource image in the format its suffix names, "png" for appIcon.png, without detection.
 */
#include "app/resourceImage.h"

#include <QFileInfo>
#include <QImageReader>

QPixmap resourcePixmap(const QString& path)
{
    QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}
