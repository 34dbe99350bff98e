#pragma once

// The system's font configuration (fontconfig), which Qt's font database reads on Linux.
namespace fontConfiguration {
// Reads the configuration files and the font caches once for the process; reading them is the
// longest part of the first use of any font, and any thread may do it ahead of that use.
void load();
} // namespace fontConfiguration
