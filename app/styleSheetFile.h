#pragma once

#include <QString>

// The whole text of a style-sheet resource; empty when it cannot be opened, which then clears
// the style of the widget it is applied to.
QString readStyleSheet(const QString& resourcePath);
