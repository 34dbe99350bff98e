/*
 * Builds the painted controls' font, with its weight mapped from the 0..99 scale by straight-line
 * interpolation between fixed anchor pairs.
 */
#include "widgets/paintedControlFont.h"

#include <array>
#include <utility>

namespace {

int openTypeWeight(int legacyWeight)
{
    // Anchor points of the two scales; between them the weight is interpolated.
    static constexpr std::array<std::pair<int, int>, 9> anchors{
        {{0, 100}, {12, 200}, {25, 300}, {50, 400}, {57, 500}, {63, 600}, {75, 700}, {81, 800}, {87, 900}}};
    if (legacyWeight <= anchors.front().first)
        return anchors.front().second;
    for (std::size_t i = 1; i < anchors.size(); ++i) {
        const auto [legacyHigh, openHigh] = anchors[i];
        if (legacyWeight <= legacyHigh) {
            const auto [legacyLow, openLow] = anchors[i - 1];
            // Integer arithmetic: 30 lies between 25 and 50, giving 300 + 5 * 100 / 25 = 320; 90
            // is past the last anchor and gives 900, and anything at or below 0 gives 100.
            return openLow + (legacyWeight - legacyLow) * (openHigh - openLow) / (legacyHigh - legacyLow);
        }
    }
    return anchors.back().second;
}

} // namespace

QFont paintedControlFont(int legacyWeight)
{
    QFont font;
    font.setPointSize(8);
    font.setWeight(QFont::Weight(openTypeWeight(legacyWeight)));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}
