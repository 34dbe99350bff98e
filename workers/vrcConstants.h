#pragma once

#include <QtGlobal>

#include <array>

// The values that mark a Solvik ".vrc" file as genuine, and the peripheral table. The reader, the
// tests and the fixtures all take them from here.
namespace vrcConstants {

// Byte 10 of an update file, as stored: this value means the whole file is scrambled.
inline constexpr quint8 scrambledFlag = 0x5A;
// Rotation of the first stored byte (of every byte in the plain variant); 1 to 7.
inline constexpr int startRotation = 3;
// The bytes at header base + 32 and + 33 of an update file.
inline constexpr quint8 headerTestValue1 = 0xA5;
inline constexpr quint8 headerTestValue2 = 0x3C;

inline constexpr int periphCount = 20;
// Code byte at header base + 16, one per peripheral, in the order of "Commun/periphList".
// None is 0, so a byte read past the end never names a peripheral.
inline constexpr std::array<quint8, periphCount> periphCodeBytes = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                                                                    0x18, 0x19, 0x1A, 0x21, 0x22, 0x23, 0x24,
                                                                    0x25, 0x26, 0x27, 0x28, 0x29, 0x2A};
// Three-character code of each peripheral, same order.
inline constexpr std::array<const char*, periphCount> periphCodes = {
    "CAB", "BOM", "PMP", "FLW", "PRS", "SEC", "GPS", "TNK", "WND", "NOZ",
    "HGT", "SLP", "RNS", "AGT", "DSP", "SPD", "WTH", "PLT", "HYD", "LBR"};

} // namespace vrcConstants
