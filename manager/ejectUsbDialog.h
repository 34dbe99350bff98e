#pragma once

#include "manager/overlayFrame.h"

#include <QWidget>

class QLabel;
class QPushButton;

// The question when the manager is closed: eject the stick and leave (yes), leave without
// ejecting (no), or stay (Cancel, which closes the dialog). Yes and No only report; the manager
// closes the dialog itself.
class ejectUsbDialog : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal fade READ fade WRITE setFade)
public:
    // parent is not used: the dialog is a window of its own, deleted on close.
    explicit ejectUsbDialog(const QRect& managerGeometry, QWidget* parent = nullptr);
    ~ejectUsbDialog() override;

    qreal fade() const { return frame.fade(); }
    void setFade(qreal value) { frame.setFade(value); }

Q_SIGNALS:
    void yes();
    void no();
    void willCloseDialog();

public Q_SLOTS:
    void leave();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    overlayFrame frame;
    QLabel* messageLabel;
    QPushButton* yesButton;
    QPushButton* noButton;
    QPushButton* cancelButton;
};
