#pragma once

#include <QFont>

// The 8-point antialiased font of the painted controls. The weights of these controls were chosen
// on the old 0..99 scale (50 normal, 75 bold); this maps them onto the OpenType scale of QFont.
QFont paintedControlFont(int legacyWeight);
