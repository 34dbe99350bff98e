#pragma once

#include "manager/overlayFrame.h"

#include <QFileInfo>
#include <QWidget>

class QLabel;
class QPushButton;

// Asks whether an added shape set is a variable-rate set or a localized-spraying set. It may
// stack on another overlay (isFirstOverlay false): then it paints no second veil and leaves the
// manager's blur to the overlay underneath. No cancel: one of the two answers closes it.
class shpOrLocalizedSprayingDialog : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal fade READ fade WRITE setFade)
public:
    // parent is not used: the dialog is a window of its own, deleted on close.
    shpOrLocalizedSprayingDialog(const QFileInfo& shpFile, bool isFirstOverlay, const QRect& managerGeometry,
                                 QWidget* parent = nullptr);
    ~shpOrLocalizedSprayingDialog() override;

    qreal fade() const { return frame.fade(); }
    void setFade(qreal value) { frame.setFade(value); }

Q_SIGNALS:
    void isShp(const QFileInfo& shpFile);
    void isLocalizedSPraying(const QFileInfo& shpFile);
    void dialogWillClose();

public Q_SLOTS:
    void handleIsShp();
    void handleIsLocalizedSpraying();
    void leave();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    overlayFrame frame;
    QFileInfo shpFile;
    bool isFirstOverlay;
    QLabel* titleLabel;
    QLabel* fileNameLabel;
    QPushButton* shpButton;
    QPushButton* localizedSprayingButton;
};
