#include "drives/usbStickNameEdit.h"

#include <QDebug>
#include <QFile>

namespace {
QString readStyle(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}
} // namespace

usbStickNameEdit::usbStickNameEdit(const QString& text, QWidget* parent)
    : QLineEdit(text, parent), onStyle(readStyle(QStringLiteral(":/css/QLineEdit_On.css"))),
      offStyle(readStyle(QStringLiteral(":/css/QLineEdit_Off.css")))
{
    setStyleSheet(offStyle);
}

void usbStickNameEdit::setOffStyleSheet()
{
    setStyleSheet(offStyle);
}

void usbStickNameEdit::mouseReleaseEvent(QMouseEvent*)
{
    qDebug() << " \n usbStickNameEdit::mouseReleaseEvent()";
    setStyleSheet(onStyle);
}
