#pragma once

#include "manager/dialogs/overlayDialog.h"
#include "workers/configurationFileInfoStruct.h"

class QLabel;
class QLineEdit;
class QPushButton;
class volumeService;

// Asks for a configuration's new name. A refused name shows a red line and keeps the dialog open;
// an accepted one is reported with the record's new path (the manager renames the file), then
// the dialog closes.
class editConfigurationNameDialog : public overlayDialog
{
    Q_OBJECT
public:
    // parent is not used: built alone, the dialog is a window of its own (overlayDialog).
    editConfigurationNameDialog(const configurationFileInfoStruct& info, int index,
                                const QRect& managerGeometry, QWidget* parent = nullptr);
    // The stick's file system, whose names the new one must suit, is asked of volumes.
    editConfigurationNameDialog(const configurationFileInfoStruct& info, int index,
                                const QRect& managerGeometry, const volumeService& volumes,
                                QWidget* parent = nullptr);
    ~editConfigurationNameDialog() override;

Q_SIGNALS:
    void configurationRenamed(int index, const QString& originalFilePath,
                              const configurationFileInfoStruct& renamedInfo);
    void willCloseDialog();

public Q_SLOTS:
    void handleRenameConfiguration();

protected:
    void emitClosingSignal() override;

private:
    void showRefusal(const QString& text);

    QLabel* renameTitleLabel;
    QLabel* currentNameLabel;
    QLineEdit* newNameEdit;
    QLabel* byLabel;
    QLabel* errorLabel;
    QPushButton* renameButton;
    QPushButton* cancelButton;
    configurationFileInfoStruct configurationInfo;
    int configurationIndex;
    QString originalFilePath;
    bool fatNames; // the stick holds FAT names, which refuse more characters
};
