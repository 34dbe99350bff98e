#include "platform/fontConfiguration.h"

#include <fontconfig/fontconfig.h>

namespace fontConfiguration {

void load()
{
    // Fontconfig builds its one configuration on the first call, safely from any thread; Qt's
    // font database then finds it ready.
    FcInit();
}

} // namespace fontConfiguration
