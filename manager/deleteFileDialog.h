#pragma once

#include "manager/overlayFrame.h"
#include "workers/configurationFileInfoStruct.h"
#include "workers/qmfFileInfoStruct.h"
#include "workers/updateFileInfoStruct.h"

#include <QFileInfo>
#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;

// The question before a listed file (or a shape set) leaves the stick. One constructor per kind
// of row; Delete reports the row's index by the kind's signal, the manager removes the file.
// Like every overlay it is a window of its own whatever parent is given, deleted on close.
class deleteFileDialog : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal fade READ fade WRITE setFade)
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

    qreal fade() const { return frame.fade(); }
    void setFade(qreal value) { frame.setFade(value); }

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
    void leave();

protected:
    void paintEvent(QPaintEvent* event) override;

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

    overlayFrame frame;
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
