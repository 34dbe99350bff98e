#pragma once

#include "manager/overlayFrame.h"
#include "workers/configurationFileInfoStruct.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a configuration's new name. A refused name shows a red line and keeps the dialog open;
// an accepted one is reported with the record's new path (the manager renames the file), then
// the dialog closes.
class editConfigurationNameDialog : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal fade READ fade WRITE setFade)
public:
    // parent is not used: the dialog is a window of its own, deleted on close.
    editConfigurationNameDialog(const configurationFileInfoStruct& info, int index,
                                const QRect& managerGeometry, QWidget* parent = nullptr);
    ~editConfigurationNameDialog() override;

    qreal fade() const { return frame.fade(); }
    void setFade(qreal value) { frame.setFade(value); }

Q_SIGNALS:
    void configurationRenamed(int index, const QString& originalFilePath,
                              const configurationFileInfoStruct& renamedInfo);
    void willCloseDialog();

public Q_SLOTS:
    void handleRenameConfiguration();
    void leave();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showRefusal(const QString& text);

    overlayFrame frame;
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
};
