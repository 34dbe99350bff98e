/*
 * The field reads its on and off style sheets once, at construction, and starts with the off look.
 * Any mouse release switches it to the on look, and setOffStyleSheet restores the off look.
 */
#include "drives/usbStickNameEdit.h"

#include "app/logCategories.h"
#include "app/styleSheetFile.h"

usbStickNameEdit::usbStickNameEdit(const QString& text, QWidget* parent)
    : QLineEdit(text, parent), onStyle(readStyleSheet(QStringLiteral(":/css/QLineEdit_On.css"))),
      offStyle(readStyleSheet(QStringLiteral(":/css/QLineEdit_Off.css")))
{
    setStyleSheet(offStyle);
}

void usbStickNameEdit::setOffStyleSheet()
{
    setStyleSheet(offStyle);
}

void usbStickNameEdit::mouseReleaseEvent(QMouseEvent*)
{
    qCDebug(lcDrives) << " \n usbStickNameEdit::mouseReleaseEvent()";
    setStyleSheet(onStyle);
}
