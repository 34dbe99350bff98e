#pragma once

#include <QTemporaryDir>

// A temporary folder that also takes away the names Qt cannot: QTemporaryDir removes by decoded
// names, and leaves the files whose names are not UTF-8, and with them the folders that hold them.
// Not to be deleted through a QTemporaryDir pointer.
class byteNamedTemporaryDir : public QTemporaryDir
{
public:
    using QTemporaryDir::QTemporaryDir;
    ~byteNamedTemporaryDir();
    byteNamedTemporaryDir(const byteNamedTemporaryDir&) = delete;
    byteNamedTemporaryDir& operator=(const byteNamedTemporaryDir&) = delete;
};
