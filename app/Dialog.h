#pragma once

#include "app/XML_Thread.h"

#include <QDialog>

// The box a second instance shows before it ends.
class Dialog : public QDialog
{
    Q_OBJECT
public:
    explicit Dialog(QWidget* parent = nullptr);

private:
    XML_Thread xmlData;
};
