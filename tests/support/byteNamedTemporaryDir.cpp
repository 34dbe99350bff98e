#include "byteNamedTemporaryDir.h"

#include "support/byteNamedFiles.h"

byteNamedTemporaryDir::~byteNamedTemporaryDir()
{
    // By the bytes first; QTemporaryDir then removes the empty folder.
    if (isValid() && autoRemove())
        byteNamedFiles::removeContent(path());
}
