#pragma once

#include <QtGlobal>

// A loopback port that refuses connections: bound but never listening, so that no other program
// can take it while the test runs.
class reservedPort
{
public:
    reservedPort();
    ~reservedPort();
    reservedPort(const reservedPort&) = delete;
    reservedPort& operator=(const reservedPort&) = delete;

    quint16 port() const { return number; }

private:
    int fd = -1;
    quint16 number = 0;
};
