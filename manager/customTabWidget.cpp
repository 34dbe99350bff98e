/*
 * Adds nothing to QTabWidget beyond its parent-taking constructor and default destructor.
 */
#include "manager/customTabWidget.h"

customTabWidget::customTabWidget(QWidget* parent) : QTabWidget(parent) {}

customTabWidget::~customTabWidget() = default;
