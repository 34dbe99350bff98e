#include "platform/volumeService.h"

#include "platform/linuxVolumeService.h"

volumeService::~volumeService() = default;

volumeService& volumeService::instance()
{
    // Never destroyed: a call stuck on a volume may still be inside it when the process ends.
    static auto* const service = new linuxVolumeService;
    return *service;
}

std::optional<QString> volumeService::labelOf(const QString& root) const
{
    QString label;
    if (!volumeLabel(root, label))
        return std::nullopt;
    return label;
}
