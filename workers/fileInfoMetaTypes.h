#pragma once

// Registers the file records and the conflict list under the names that the workers' signal
// signatures use, so that queued connections can copy them. Call before starting any worker.
void registerFileInfoMetaTypes();
