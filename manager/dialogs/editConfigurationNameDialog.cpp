/*
 * Builds the rename question for one configuration record and judges the typed name with
 * configurationNameRule when Rename is clicked or Return is pressed in the editor. The constructor
 * lays the title, the current name and the "by" line in the frame's scene, puts the editor and
 * both buttons on the dialog itself, then starts the fade. A refused name shows a red line and
 * keeps the dialog open. An accepted one is written into the copied record and emitted with the
 * index and the old path, then leave closes the dialog. Whether the stick holds FAT names is
 * settled once, at construction.
 */
#include "manager/dialogs/editConfigurationNameDialog.h"

#include "app/logCategories.h"
#include "manager/rules/configurationNameRule.h"
#include "platform/nativeFileSystem.h"
#include "platform/volumeService.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Delegates to the second constructor with volumeService::instance() as the source of the file
// system type.
editConfigurationNameDialog::editConfigurationNameDialog(const configurationFileInfoStruct& info, int index,
                                                         const QRect& managerGeometry, QWidget* parent)
    : editConfigurationNameDialog(info, index, managerGeometry, volumeService::instance(), parent)
{
}

// The parent is unnamed and dropped: overlayDialog builds the widget with no parent. The defaults
// make this a first overlay with the standard icon top.
editConfigurationNameDialog::editConfigurationNameDialog(const configurationFileInfoStruct& info, int index,
                                                         const QRect& managerGeometry,
                                                         const volumeService& volumes, QWidget*)
    : overlayDialog(managerGeometry, QSize(400, 300), QStringLiteral(":/images/renameFileAction.png")),
      renameTitleLabel(nullptr), currentNameLabel(nullptr), newNameEdit(nullptr), byLabel(nullptr),
      errorLabel(nullptr), renameButton(nullptr), cancelButton(nullptr), configurationInfo(info),
      configurationIndex(index), originalFilePath(info.configurationFilePath),
      // From the mount table, which answers at once: the stick itself is not asked.
      fatNames(configurationNameRule::isFatType(volumes.fileSystemType(originalFilePath)))
{
    qCDebug(lcManager)
        << " \n editConfigurationNameDialog::editConfigurationNameDialog() | CONSTRUCTOR | index :"
        << configurationIndex << "| path :" << originalFilePath;

    // Scene y is measured from the window's centre: the title at -65, the current name at -40,
    // "by" at 0, and any error line at 60 lie top to bottom.
    renameTitleLabel = frame.addLine(frame.text(QStringLiteral("Dialogs/renameConfiguration")), -65,
                                     overlayFrame::blackText(QStringLiteral("14px")));
    renameTitleLabel->setObjectName(QStringLiteral("renameTitleLabel"));
    // baseName cuts at the first dot, so "field.v2.cfg" gives "field" before displayName sees it.
    currentNameLabel = frame.addLine(nativeFileSystem::displayName(QFileInfo(originalFilePath).baseName()),
                                     -40, overlayFrame::blackText(QStringLiteral("bold 12px")));
    currentNameLabel->setObjectName(QStringLiteral("currentNameLabel"));
    byLabel = frame.addLine(frame.text(QStringLiteral("Dialogs/by")), 0,
                            overlayFrame::blackText(QStringLiteral("12px")));
    byLabel->setObjectName(QStringLiteral("byLabel"));

    const int w = frame.width();
    const int h = frame.height();
    // The editor is a child of the dialog, not a scene item, so it is placed in window pixels: 200
    // wide, centred, its top 30 below the middle.
    newNameEdit = new QLineEdit(this);
    newNameEdit->setObjectName(QStringLiteral("newNameEdit"));
    newNameEdit->setMaxLength(40);
    newNameEdit->setStyleSheet(QStringLiteral("font: 11px; color: black; background-color: white;"));
    newNameEdit->setGeometry(w / 2 - 100, h / 2 + 30, 200, 25);
    connect(newNameEdit, &QLineEdit::returnPressed, this,
            &editConfigurationNameDialog::handleRenameConfiguration);

    renameButton =
        frame.addButton(frame.text(QStringLiteral("Commun/Rename")), QPoint(w / 2 - 115, h / 2 + 85));
    renameButton->setObjectName(QStringLiteral("renameButton"));
    connect(renameButton, &QPushButton::clicked, this,
            &editConfigurationNameDialog::handleRenameConfiguration);
    cancelButton =
        frame.addButton(frame.text(QStringLiteral("Commun/Cancel")), QPoint(w / 2 + 15, h / 2 + 85));
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(cancelButton, &QPushButton::clicked, this, &editConfigurationNameDialog::leave);

    // showOver keeps this focus across the reparenting and gives it back to the editor.
    newNameEdit->setFocus(Qt::OtherFocusReason);
    frame.startFade();
}

editConfigurationNameDialog::~editConfigurationNameDialog()
{
    qCDebug(lcManager) << " \n editConfigurationNameDialog::~editConfigurationNameDialog() | DESTRUCTOR";
}

void editConfigurationNameDialog::handleRenameConfiguration()
{
    using configurationNameRule::verdict;
    // The rule gets the old path, the raw text and fatNames; newPath is read only on Accepted.
    const configurationNameRule::result checked =
        configurationNameRule::check(originalFilePath, newNameEdit->text(), fatNames);
    switch (checked.outcome) {
    case verdict::NoInput:
        qCDebug(lcManager) << " No input ...";
        showRefusal(frame.text(QStringLiteral("Dialogs/noConfigurationNameInput")));
        return;
    case verdict::Exists:
        qCDebug(lcManager) << " this configuration name already exists";
        showRefusal(frame.text(QStringLiteral("Dialogs/configurationNameExists")));
        return;
    case verdict::Accepted:
        break;
    }
    qCDebug(lcManager) << " \n editConfigurationNameDialog::handleRenameConfiguration() | new path :"
                       << checked.newPath;
    // Only the copy's path changes; the old path goes out separately so the manager still finds
    // the file under its present name.
    configurationInfo.configurationFilePath = checked.newPath;
    Q_EMIT configurationRenamed(configurationIndex, originalFilePath, configurationInfo);
    // As a first overlay, leave emits willCloseDialog before closing, and the close deletes the
    // dialog.
    leave();
}

void editConfigurationNameDialog::showRefusal(const QString& text)
{
    // The red line is made on the first refusal only; later refusals change its text, so lines
    // never pile up.
    if (errorLabel) {
        errorLabel->setText(text);
        return;
    }
    errorLabel =
        frame.addLine(text, 60, QStringLiteral("font: 12px; color: red; background-color: transparent;"));
    errorLabel->setObjectName(QStringLiteral("errorLabel"));
}

// Reached from leave only; this dialog always passes the default first-overlay flag, so it always
// signals.
void editConfigurationNameDialog::emitClosingSignal()
{
    Q_EMIT willCloseDialog();
}
