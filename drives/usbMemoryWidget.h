#pragma once

#include "app/XML_Thread.h"

#include <QFont>
#include <QPixmap>
#include <QWidget>

// The stick card's brand icon with its free-space gauge and text.
class usbMemoryWidget : public QWidget
{
public:
    explicit usbMemoryWidget(QWidget* parent = nullptr);

    void setSpace(int availableSpace_MB, int totalDriveSpace_MB);
    void setBusy(bool busy);
    bool isBusy() const { return busy; }
    double getFreeRatio() const { return freeRatio; }
    QString getSpaceText() const { return spaceText; }
    QString getGaugePicturePath() const { return gaugePicturePath; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect gaugeRect;
    QPixmap gaugePicture;
    QString gaugePicturePath;
    double freeRatio;
    QString spaceText;
    QString freeOnText;
    XML_Thread xmlData;
    QFont textFont;
    bool busy;
};
