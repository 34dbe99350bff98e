// Feeds any bytes to both Solvik readers: the update reader and the configuration reader
// (descrambled and as stored), and to the parameter-record readers. Any crash, out-of-bounds read
// or undefined behaviour is a finding; so is a record accepted with fields out of their ranges.
#include "workers/vrcConstants.h"
#include "workers/vrcFileReader.h"

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {
void silent(QtMsgType, const QMessageLogContext&, const QString&) {}

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(silent);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));

    QByteArray bytes = input;
    updateFileInfoStruct update;
    if (vrcFileReader::readUpdate(bytes, update) == vrcFileReader::updateResult::Update) {
        check(update.periphIndex >= 0 && update.periphIndex < vrcConstants::periphCount);
        check(update.periphCode.size() == 3);
        check(update.versionIndex >= 0 && update.versionIndex < 100);
        check(update.versionSubIndex >= 0 && update.versionSubIndex < 256);
        check(update.fullVersionName.startsWith(QLatin1Char('V')));
    }
    check(bytes.size() == input.size());

    // Parameter records as the parameter area would cut them, and shorter ones.
    const QByteArrayView record = QByteArrayView(input).first(std::min<qsizetype>(22, input.size()));
    vrcFileReader::parameterId(record);
    vrcFileReader::parameterValue(record);

    for (const bool scrambled : {true, false}) {
        bytes = input;
        configurationFileInfoStruct info;
        info.deviceType = QStringLiteral("Solvik");
        if (vrcFileReader::readConfiguration(bytes, scrambled, info)) {
            check(size > 66);
            check(info.exportDate.isValid());
            check(info.serialNumber.startsWith(QLatin1String("800")));
            check(info.deviceType.startsWith(QLatin1String("Solvik")));
        }
        check(bytes.size() == input.size());
    }
    return 0;
}
