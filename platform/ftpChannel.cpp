/*
 * Gives the abstract channel's destructor its one out-of-line definition.
 */
#include "platform/ftpChannel.h"

ftpChannel::~ftpChannel() = default;
