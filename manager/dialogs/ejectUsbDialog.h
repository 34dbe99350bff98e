#pragma once

#include "manager/dialogs/overlayDialog.h"

class QLabel;
class QPushButton;

// The question when the manager is closed: eject the stick and leave (yes), leave without
// ejecting (no), or stay (Cancel, which closes the dialog). Yes and No only report; the manager
// closes the dialog itself.
class ejectUsbDialog : public overlayDialog
{
    Q_OBJECT
public:
    // parent is not used: built alone, the dialog is a window of its own (overlayDialog).
    explicit ejectUsbDialog(const QRect& managerGeometry, QWidget* parent = nullptr);
    ~ejectUsbDialog() override;

Q_SIGNALS:
    void yes();
    void no();
    void willCloseDialog();

protected:
    void emitClosingSignal() override;

private:
    QLabel* messageLabel;
    QPushButton* yesButton;
    QPushButton* noButton;
    QPushButton* cancelButton;
};
