/*
 * Start-up and the whole event loop run in runTillvaneUsbManager.
 */
#include "app/startUp.h"

int main(int argc, char** argv)
{
    return runTillvaneUsbManager(argc, argv);
}
