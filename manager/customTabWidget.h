#pragma once

#include <QTabWidget>

// The manager's tab widget; styled by ":/css/TabStyle.css".
class customTabWidget : public QTabWidget
{
public:
    explicit customTabWidget(QWidget* parent = nullptr);
    ~customTabWidget() override;
};
