/*
 * Builds the question on overlayDialog's frame: a title line and the file's display name, then two
 * answer buttons side by side below the panel's centre. Each button emits its answer with the
 * stored file and then calls leave(). emitClosingSignal is the hook through which overlayDialog
 * has this dialog report its closing as dialogWillClose.
 */
#include "manager/dialogs/shpOrLocalizedSprayingDialog.h"

#include "app/logCategories.h"
#include "platform/nativeFileSystem.h"

#include <QLabel>
#include <QPushButton>

shpOrLocalizedSprayingDialog::shpOrLocalizedSprayingDialog(const QFileInfo& file, bool firstOverlay,
                                                           const QRect& managerGeometry, QWidget*)
    : overlayDialog(managerGeometry, QSize(480, 300), QStringLiteral(":/images/questionIcon.png"),
                    firstOverlay),
      shpFile(file), titleLabel(nullptr), fileNameLabel(nullptr), shpButton(nullptr),
      localizedSprayingButton(nullptr)
{
    qCDebug(lcManager)
        << " \n shpOrLocalizedSprayingDialog::shpOrLocalizedSprayingDialog() | CONSTRUCTOR | file :"
        << shpFile.filePath() << "| isFirstOverlay :" << isFirstOverlay;

    // The title sits at scene y -60 and the file name at -5, so both are below the icon, whose top
    // defaults to -140.
    titleLabel = frame.addLine(frame.text(QStringLiteral("Dialogs/shpOrLocalizedSpraying")), -60,
                               overlayFrame::blackText(QStringLiteral("14px")));
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    fileNameLabel = frame.addLine(nativeFileSystem::displayName(shpFile.fileName()), -5,
                                  overlayFrame::blackText(QStringLiteral("bold 14px")));
    fileNameLabel->setObjectName(QStringLiteral("fileNameLabel"));

    const int w = frame.width();
    const int h = frame.height();
    // The buttons are placed in dialog coordinates, 180 wide with a 40 px gap centred on w / 2. In
    // a manager 1000 wide, the first spans x 300 to 480 and the second spans 520 to 700, both with
    // their top at h / 2 + 80.
    shpButton = frame.addButton(frame.text(QStringLiteral("Dialogs/shpFile")),
                                QPoint(w / 2 - 200, h / 2 + 80), QSize(180, 40));
    shpButton->setObjectName(QStringLiteral("shpButton"));
    connect(shpButton, &QPushButton::clicked, this, &shpOrLocalizedSprayingDialog::handleIsShp);
    localizedSprayingButton = frame.addButton(frame.text(QStringLiteral("Dialogs/localizedSprayingFile")),
                                              QPoint(w / 2 + 20, h / 2 + 80), QSize(180, 40));
    localizedSprayingButton->setObjectName(QStringLiteral("localizedSprayingButton"));
    connect(localizedSprayingButton, &QPushButton::clicked, this,
            &shpOrLocalizedSprayingDialog::handleIsLocalizedSpraying);

    // The fade starts only after every line and button is in place, so the first transparent frame
    // already holds all of them.
    frame.startFade();
}

shpOrLocalizedSprayingDialog::~shpOrLocalizedSprayingDialog()
{
    qCDebug(lcManager) << " \n shpOrLocalizedSprayingDialog::~shpOrLocalizedSprayingDialog() | DESTRUCTOR";
}

void shpOrLocalizedSprayingDialog::handleIsShp()
{
    // The answer is emitted before leave(), so receivers get the file while the dialog still
    // exists.
    Q_EMIT isShp(shpFile);
    leave();
}

void shpOrLocalizedSprayingDialog::handleIsLocalizedSpraying()
{
    Q_EMIT isLocalizedSPraying(shpFile);
    leave();
}

// Called by overlayDialog when a closing has to be reported. This dialog reports it with its own
// dialogWillClose signal.
void shpOrLocalizedSprayingDialog::emitClosingSignal()
{
    Q_EMIT dialogWillClose();
}
