/*
 * Shows one name clash between an update file on the stick and an added one, and asks whether to
 * replace it. isSameFile picks the layout: identical bytes show one description, otherwise both
 * appear with a separator between. Yes emits the whole conflict list and leaves; Cancel only
 * leaves. A dialog that is not the first overlay paints no veil and emits no closing signal.
 */
#include "manager/dialogs/fileConflictDialog.h"

#include "app/logCategories.h"

#include <QLabel>
#include <QPushButton>

namespace {
// A device type D and a version V give the line "D - V".
QString describe(const updateFileInfoStruct& info)
{
    return info.deviceType + QStringLiteral(" - ") + info.fullVersionName;
}
} // namespace

fileConflictDialog::fileConflictDialog(const QList<updateFileInfoStruct>& list, bool firstOverlay,
                                       const QRect& managerGeometry, QWidget*)
    : overlayDialog(managerGeometry, QSize(400, 300), QStringLiteral(":/images/questionIcon.png"),
                    firstOverlay),
      titleLabel(nullptr), questionLabel(nullptr), originalFileLabel(nullptr), separatorLabel(nullptr),
      newFileLabel(nullptr), yesButton(nullptr), cancelButton(nullptr), conflictList(list)
{
    qCDebug(lcManager) << " \n fileConflictDialog::fileConflictDialog() | CONSTRUCTOR | isFirstOverlay :"
                       << isFirstOverlay;

    // The worker always sends two entries; a shorter list shows empty lines rather than crash.
    const updateFileInfoStruct onStick = conflictList.value(0);
    const updateFileInfoStruct added = conflictList.value(1);
    const QString question = overlayFrame::blackText(QStringLiteral("12px"));
    const QString detail = overlayFrame::blackText(QStringLiteral("bold 11px"));
    // In the same-file layout, separatorLabel and newFileLabel stay null; only the other layout
    // sets them and their object names.
    if (isSameFile(onStick, added)) {
        titleLabel = frame.addLine(frame.text(QStringLiteral("Dialogs/conflictSameFile")), -45, question);
        questionLabel = frame.addLine(frame.text(QStringLiteral("Dialogs/questionSameFile")), -20, question);
        originalFileLabel = frame.addLine(describe(onStick), 15, detail);
    } else {
        titleLabel = frame.addLine(frame.text(QStringLiteral("Dialogs/conflictSameNameDifferentVersion")),
                                   -70, question);
        questionLabel = frame.addLine(frame.text(QStringLiteral("Dialogs/questionSameNameDifferentVersion")),
                                      -45, question);
        originalFileLabel = frame.addLine(describe(onStick), -10, detail);
        separatorLabel = frame.addLine(frame.text(QStringLiteral("Dialogs/conflictSeparator")), 15, question);
        separatorLabel->setObjectName(QStringLiteral("separatorLabel"));
        newFileLabel = frame.addLine(describe(added) + QStringLiteral(" ?"), 40, detail);
        newFileLabel->setObjectName(QStringLiteral("newFileLabel"));
    }
    // Both layouts create these three labels, so their names are set once here.
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    questionLabel->setObjectName(QStringLiteral("questionLabel"));
    originalFileLabel->setObjectName(QStringLiteral("originalFileLabel"));

    const int w = frame.width();
    const int h = frame.height();
    // Yes sits 110 left of the middle and Cancel 10 right, both 85 below it.
    yesButton = frame.addButton(frame.text(QStringLiteral("Commun/Yes")), QPoint(w / 2 - 110, h / 2 + 85));
    yesButton->setObjectName(QStringLiteral("yesButton"));
    connect(yesButton, &QPushButton::clicked, this, &fileConflictDialog::deleteOriginalFileOnUsbStick);
    cancelButton =
        frame.addButton(frame.text(QStringLiteral("Commun/Cancel")), QPoint(w / 2 + 10, h / 2 + 85));
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(cancelButton, &QPushButton::clicked, this, &fileConflictDialog::leave);

    frame.startFade();
}

fileConflictDialog::~fileConflictDialog()
{
    qCDebug(lcManager) << " \n fileConflictDialog::~fileConflictDialog() | DESTRUCTOR";
}

bool fileConflictDialog::isSameFile(const updateFileInfoStruct& onStick, const updateFileInfoStruct& added)
{
    // "none" marks a digest that was not taken. A missing or "none" hash on the stick returns
    // false even if the added file holds the same value, so two "none" entries get the two-version
    // layout.
    const QString unknown = QStringLiteral("none");
    return !onStick.fileHash.isEmpty() && onStick.fileHash != unknown && onStick.fileHash == added.fileHash;
}

void fileConflictDialog::deleteOriginalFileOnUsbStick()
{
    qCDebug(lcManager) << " \n fileConflictDialog::deleteOriginalFileOnUsbStick() | replacing :"
                       << conflictList.value(0).filePath;
    // The whole list goes out, so the manager has both records. It is emitted before leave starts
    // the close.
    Q_EMIT deleteOriginalFile(conflictList);
    leave();
}

// Called from leave only when this is the first overlay, so a stacked conflict closing sends
// nothing.
void fileConflictDialog::emitClosingSignal()
{
    Q_EMIT willCloseDialog();
}
