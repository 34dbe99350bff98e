// The update-file conflict: replacing a Solvik update of the same name.
#include "manager/usbManagerWidget.h"
