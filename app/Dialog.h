#pragma once

#include "app/XML_Thread.h"

#include <QDialog>

// The box a start shows when it does not run: another instance runs, or none can be told.
class Dialog : public QDialog
{
    Q_OBJECT
public:
    explicit Dialog(QWidget* parent = nullptr);
    // The same box with another catalogue text.
    explicit Dialog(const QString& textKey, QWidget* parent = nullptr);

private:
    XML_Thread xmlData;
};
