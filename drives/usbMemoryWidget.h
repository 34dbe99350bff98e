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
    // A stick that does not answer shows so in place of its figures, which come back once it does.
    void setNotAnswering(bool notAnswering);
    bool isNotAnswering() const { return notAnswering; }
    QString getShownText() const { return notAnswering ? notAnsweringText : spaceText; }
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
    QString notAnsweringText;
    XML_Thread xmlData;
    QFont textFont;
    bool busy;
    bool notAnswering = false;
};
