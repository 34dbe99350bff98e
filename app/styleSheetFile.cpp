/*
 * Opens the resource in text mode and decodes all of it as UTF-8.
 */
#include "app/styleSheetFile.h"

#include <QFile>

QString readStyleSheet(const QString& resourcePath)
{
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}
