/*
 * Builds the delete question for each kind of listed row. Each public constructor delegates to the
 * private one, stores its own index and passes a title key, detail lines and its delete slot to
 * addContent. Delete emits the kind's signal with the stored index and then calls leave(); Cancel
 * only calls leave(). Indexes that no constructor set stay -1.
 */
#include "manager/dialogs/deleteFileDialog.h"

#include "app/logCategories.h"
#include "platform/nativeFileSystem.h"

#include <QLabel>
#include <QPushButton>

namespace {
// Only the last part of the path is shown, in the native file system's display form.
QString fileNameOf(const QString& path)
{
    return nativeFileSystem::displayName(QFileInfo(path).fileName());
}
} // namespace

// All indexes start at -1 and the dose-modulation flag at false until a kind's constructor sets
// its own.
deleteFileDialog::deleteFileDialog(const QRect& managerGeometry)
    : overlayDialog(managerGeometry, QSize(400, 300), QStringLiteral(":/images/deleteFileAction.png")),
      titleLabel(nullptr), deleteButton(nullptr), cancelButton(nullptr), updateIndex(-1),
      configurationIndex(-1), qmfIndex(-1), shpIndex(-1), isDoseModulation(false)
{
    qCDebug(lcManager) << " \n deleteFileDialog::deleteFileDialog() | CONSTRUCTOR";
}

deleteFileDialog::deleteFileDialog(const updateFileInfoStruct& info, int index, const QRect& managerGeometry,
                                   QWidget*)
    : deleteFileDialog(managerGeometry)
{
    updateIndex = index;
    addContent(QStringLiteral("Dialogs/deleteFileUpdate"), -60,
               {{info.deviceType + QStringLiteral(" - ") + info.fullVersionName + QStringLiteral(" ?"), -5}},
               &deleteFileDialog::deleteUpdateFileOnUsbStick);
}

deleteFileDialog::deleteFileDialog(const configurationFileInfoStruct& info, int index,
                                   const QRect& managerGeometry, QWidget*)
    : deleteFileDialog(managerGeometry)
{
    configurationIndex = index;
    // A date of 1 January 2013, 17:17 is shown as "01/01/2013 - 17:17" after the translated
    // "Exported" text.
    const QString exported = frame.text(QStringLiteral("Commun/Exported")) +
                             info.exportDate.toString(QStringLiteral("dd/MM/yyyy - hh:mm")) +
                             QStringLiteral(" ?");
    addContent(QStringLiteral("Dialogs/deleteFileConfiguration"), -70,
               {{fileNameOf(info.configurationFilePath), -30},
                {QStringLiteral("Type : ") + info.deviceType + QStringLiteral(" - ") + info.serialNumber, -5},
                {exported, 20}},
               &deleteFileDialog::deleteConfigurationFileOnUsbStick);
}

deleteFileDialog::deleteFileDialog(const qmfFileInfoStruct& info, int index, const QRect& managerGeometry,
                                   QWidget*)
    : deleteFileDialog(managerGeometry)
{
    qmfIndex = index;
    addContent(
        QStringLiteral("Dialogs/deleteFileQmf"), -60,
        {{nativeFileSystem::displayName(info.fileName), -10},
         {frame.text(QStringLiteral("Commun/exportState")) + QStringLiteral(": ") + info.exportState, 10}},
        &deleteFileDialog::deleteQmfFileOnUsbStick);
}

deleteFileDialog::deleteFileDialog(const QFileInfo& shpFile, int index, bool doseModulation,
                                   const QRect& managerGeometry, QWidget*)
    : deleteFileDialog(managerGeometry)
{
    // The flag is kept so that Delete can tell the manager which folder the set belongs to.
    shpIndex = index;
    isDoseModulation = doseModulation;
    addContent(QStringLiteral("Dialogs/deleteFileUpdate"), -60, {{fileNameOf(shpFile.filePath()), -5}},
               &deleteFileDialog::deleteShpFileOnUsbStick);
}

deleteFileDialog::~deleteFileDialog()
{
    qCDebug(lcManager) << " \n deleteFileDialog::~deleteFileDialog() | DESTRUCTOR";
}

void deleteFileDialog::addContent(const QString& titleKey, int titleY, const QList<line>& details,
                                  void (deleteFileDialog::*deleteSlot)())
{
    titleLabel = frame.addLine(frame.text(titleKey), titleY, overlayFrame::blackText(QStringLiteral("12px")));
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    for (const line& detail : details) {
        QLabel* label =
            frame.addLine(detail.text, detail.y, overlayFrame::blackText(QStringLiteral("bold 11px")));
        detailLabels.append(label);
        // Labels are named from 1 in order of the details: the first is "detailLabel1".
        label->setObjectName(QStringLiteral("detailLabel%1").arg(detailLabels.size()));
    }

    // The two buttons sit on either side of the horizontal middle: with a width of 400, Delete is
    // at x 80 and Cancel at x 220, both at h/2 + 80.
    const int w = frame.width();
    const int h = frame.height();
    deleteButton =
        frame.addButton(frame.text(QStringLiteral("Commun/Delete")), QPoint(w / 2 - 120, h / 2 + 80));
    deleteButton->setObjectName(QStringLiteral("deleteButton"));
    // The member-function pointer lets this one helper wire Delete to any of the four kind slots.
    connect(deleteButton, &QPushButton::clicked, this, deleteSlot);
    cancelButton =
        frame.addButton(frame.text(QStringLiteral("Commun/Cancel")), QPoint(w / 2 + 20, h / 2 + 80));
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(cancelButton, &QPushButton::clicked, this, &deleteFileDialog::leave);

    // The fade starts only after the labels and buttons are in place.
    frame.startFade();
}

void deleteFileDialog::deleteUpdateFileOnUsbStick()
{
    qCDebug(lcManager) << " \n deleteFileDialog::deleteUpdateFileOnUsbStick() | index :" << updateIndex;
    // The signal goes out before leave() runs, so receivers get the index while the dialog still
    // exists.
    Q_EMIT deleteUpdateFile(updateIndex);
    leave();
}

void deleteFileDialog::deleteConfigurationFileOnUsbStick()
{
    qCDebug(lcManager) << " \n deleteFileDialog::deleteConfigurationFileOnUsbStick() | index :"
                       << configurationIndex;
    Q_EMIT deleteConfigurationFile(configurationIndex);
    leave();
}

void deleteFileDialog::deleteQmfFileOnUsbStick()
{
    qCDebug(lcManager) << " \n deleteFileDialog::deleteQmfFileOnUsbStick() | index :" << qmfIndex;
    Q_EMIT deleteQmfFile(qmfIndex);
    leave();
}

void deleteFileDialog::deleteShpFileOnUsbStick()
{
    qCDebug(lcManager) << " \n deleteFileDialog::deleteShpFileOnUsbStick() | index :" << shpIndex
                       << "| isDoseModulation :" << isDoseModulation;
    // The flag travels with the index, since the index alone does not say which folder the set is
    // in.
    Q_EMIT deleteShpFile(shpIndex, isDoseModulation);
    leave();
}

void deleteFileDialog::emitClosingSignal()
{
    // Emits dialogWillClose and does nothing else.
    Q_EMIT dialogWillClose();
}
