#pragma once

#include <QLineEdit>

// The stick's volume-name field: a flat look at rest, a white one once clicked into.
class usbStickNameEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit usbStickNameEdit(const QString& text, QWidget* parent = nullptr);

    QString onStyleSheet() const { return onStyle; }
    QString offStyleSheet() const { return offStyle; }

public Q_SLOTS:
    void setOffStyleSheet();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString onStyle;
    QString offStyle;
};
