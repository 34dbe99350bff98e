/*
 * Gives the abstract watcher's destructor its one out-of-line definition.
 */
#include "platform/fileWatcher.h"

fileWatcher::~fileWatcher() = default;
