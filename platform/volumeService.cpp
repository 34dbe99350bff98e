#include "platform/volumeService.h"

#include "platform/linuxVolumeService.h"

volumeService::~volumeService() = default;

volumeService& volumeService::instance()
{
    static linuxVolumeService service;
    return service;
}
