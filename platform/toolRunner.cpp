/*
 * Holds only the defaulted out-of-line definition of the virtual destructor.
 */
#include "platform/toolRunner.h"

toolRunner::~toolRunner() = default;
