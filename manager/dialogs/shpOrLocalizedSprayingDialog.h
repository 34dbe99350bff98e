#pragma once

#include "manager/dialogs/overlayDialog.h"

#include <QFileInfo>

class QLabel;
class QPushButton;

// Asks whether an added shape set is a variable-rate set or a localized-spraying set. It may
// stack on another overlay (isFirstOverlay false): then it paints no second veil and leaves the
// manager's blur to the overlay underneath. No cancel: one of the two answers closes it.
class shpOrLocalizedSprayingDialog : public overlayDialog
{
    Q_OBJECT
public:
    // parent is not used: built alone, the dialog is a window of its own (overlayDialog).
    shpOrLocalizedSprayingDialog(const QFileInfo& shpFile, bool isFirstOverlay, const QRect& managerGeometry,
                                 QWidget* parent = nullptr);
    ~shpOrLocalizedSprayingDialog() override;

Q_SIGNALS:
    void isShp(const QFileInfo& shpFile);
    void isLocalizedSPraying(const QFileInfo& shpFile);
    void dialogWillClose();

public Q_SLOTS:
    void handleIsShp();
    void handleIsLocalizedSpraying();

protected:
    void emitClosingSignal() override;

private:
    QFileInfo shpFile;
    QLabel* titleLabel;
    QLabel* fileNameLabel;
    QPushButton* shpButton;
    QPushButton* localizedSprayingButton;
};
