#pragma once

#include <QObject>
#include <QStringList>

class UsbKeyWidgetItem;

// For tests that run the whole program, whose windows they cannot click: picks the card of the
// stick as soon as the drive selection shows it, and drops the files onto the manager as soon as it
// shows, as a user would pick the stick and drag the files onto the window. Made by start-up only
// when TILLVANE_TEST_STICK names the stick's root and TILLVANE_TEST_DROP_FILES the files
// (separated by ":"); no other drive is ever picked.
class testFileDropper : public QObject
{
    Q_OBJECT
public:
    testFileDropper(QString stickRoot, QStringList files, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isTheStick(const UsbKeyWidgetItem* card) const;
    void pickCard(QWidget* card);
    void dropOn(QWidget* manager);

    QString stickRoot;
    QStringList files;
    bool picked = false;
    bool dropped = false;
};
