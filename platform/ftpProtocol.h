#pragma once

#include <QObject>

// The commands, transfer types and errors that ftpClient queues and its worker thread runs. Kept
// apart from both, so that neither header needs the other.
struct ftpProtocol
{
    Q_GADGET
public:
    // The order is that of ftpCommandNames.
    enum Command
    {
        None,
        SetTransferMode,
        SetProxy,
        ConnectToHost,
        Login,
        Close,
        List,
        Cd,
        Get,
        Put,
        Remove,
        Mkdir,
        Rmdir,
        Rename,
        RawCommand
    };
    Q_ENUM(Command)

    enum TransferType
    {
        Binary,
        Ascii
    };
    Q_ENUM(TransferType)

    // What the last command that failed ran into: the connect, the login and the upload each
    // fail in their own way.
    enum Error
    {
        NoError,
        HostNotFound,      // no host given, or its name does not resolve
        ConnectionRefused, // nothing listens on the port
        ConnectFailed,     // unreachable, closed before greeting, or a greeting other than 220
        NotConnected,      // a login or upload without a session
        LoginFailed,
        // the server refused the upload, the connection broke, the device failed, or no byte
        // moved for the transfer time-out
        TransferFailed
    };
    Q_ENUM(Error)
};
