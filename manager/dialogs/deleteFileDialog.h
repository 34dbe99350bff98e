#pragma once

#include "manager/dialogs/overlayDialog.h"
#include "workers/configurationFileInfoStruct.h"
#include "workers/qmfFileInfoStruct.h"
#include "workers/updateFileInfoStruct.h"

#include <QFileInfo>
#include <QList>

class QLabel;
class QPushButton;

// The question before a listed file (or a shape set) leaves the stick. One constructor per kind
// of row; Delete reports the row's index by the kind's signal, the manager removes the file.
// Like every overlay it ignores the parent given (overlayDialog) and is deleted on close.
class deleteFileDialog : public overlayDialog
{
    Q_OBJECT
public:
    deleteFileDialog(const updateFileInfoStruct& info, int index, const QRect& managerGeometry,
                     QWidget* parent = nullptr);
    deleteFileDialog(const configurationFileInfoStruct& info, int index, const QRect& managerGeometry,
                     QWidget* parent = nullptr);
    deleteFileDialog(const qmfFileInfoStruct& info, int index, const QRect& managerGeometry,
                     QWidget* parent = nullptr);
    // isDoseModulation: a set of "shape/" (true) or of "localizedSpraying/" (false).
    deleteFileDialog(const QFileInfo& shpFile, int index, bool isDoseModulation, const QRect& managerGeometry,
                     QWidget* parent = nullptr);
    ~deleteFileDialog() override;

Q_SIGNALS:
    void deleteUpdateFile(int index);
    void deleteConfigurationFile(int index);
    void deleteQmfFile(int index);
    void deleteShpFile(int index, bool isDoseModulation);
    void dialogWillClose();

public Q_SLOTS:
    void deleteUpdateFileOnUsbStick();
    void deleteConfigurationFileOnUsbStick();
    void deleteQmfFileOnUsbStick();
    void deleteShpFileOnUsbStick();

protected:
    void emitClosingSignal() override;

private:
    explicit deleteFileDialog(const QRect& managerGeometry);

    struct line
    {
        QString text;
        int y;
    };
    // The title, the record's details and the two buttons, Delete leading to the kind's slot.
    void addContent(const QString& titleKey, int titleY, const QList<line>& details,
                    void (deleteFileDialog::*deleteSlot)());

    QLabel* titleLabel;
    QList<QLabel*> detailLabels;
    QPushButton* deleteButton;
    QPushButton* cancelButton;
    int updateIndex;
    int configurationIndex;
    int qmfIndex;
    int shpIndex;
    bool isDoseModulation;
};
