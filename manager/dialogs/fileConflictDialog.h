#pragma once

#include "manager/dialogs/overlayDialog.h"
#include "workers/updateFileInfoStruct.h"

#include <QList>

class QLabel;
class QPushButton;

// Asks whether a Solvik update file on the stick (entry 0 of the conflict list) is to be replaced
// by the added file of the same name (entry 1). Conflicts of one drop stack: a dialog that is not
// the first overlay paints no veil and leaves the manager's blur to the one underneath.
class fileConflictDialog : public overlayDialog
{
    Q_OBJECT
public:
    // parent is not used: built alone, the dialog is a window of its own (overlayDialog).
    fileConflictDialog(const QList<updateFileInfoStruct>& conflictList, bool isFirstOverlay,
                       const QRect& managerGeometry, QWidget* parent = nullptr);
    ~fileConflictDialog() override;

    // Whether the two files are known to hold the same bytes. A digest that could not be taken
    // ("none") proves nothing, so such a pair counts as two versions.
    static bool isSameFile(const updateFileInfoStruct& onStick, const updateFileInfoStruct& added);

Q_SIGNALS:
    void deleteOriginalFile(const QList<updateFileInfoStruct>& conflictList);
    void willCloseDialog();

public Q_SLOTS:
    void deleteOriginalFileOnUsbStick();

protected:
    void emitClosingSignal() override;

private:
    QLabel* titleLabel;
    QLabel* questionLabel;
    QLabel* originalFileLabel;
    QLabel* separatorLabel;
    QLabel* newFileLabel;
    QPushButton* yesButton;
    QPushButton* cancelButton;
    QList<updateFileInfoStruct> conflictList;
};
