#!/usr/bin/python3
"""FTP servers on loopback for the tests.

Prints "LISTENING <port>" once it accepts connections, then one line per event:
"CONNECTED", "CMD <command line>" (a password is masked), "RECEIVED <path>",
"INCOMPLETE <path>", "RESET" (the client reset an upload's data connection), "ENDED" (the
client ended an upload's data connection in order, as at the end of a whole file), "DROPPED",
"STALLED", "TRICKLING", "DISCONNECTED".

Behaviours:
  normal       pyftpdlib with a user and a read-only user (uploads refused with 550)
  no-greeting  accepts connections and never says a word
  drop-data    resets the data connection of an upload after --after bytes
  stall-data   stops reading the data connection of an upload after --after bytes
  mute-upload  never answers a STOR
  trickle-data after --after bytes, reads an upload's data connection --trickle-bytes at a time,
               one read every --trickle-ms: slow, but never still for longer than that
With --after 0 the fault comes before the first byte is read; with --fault-suffix only
the uploads whose names end with it meet the fault.

Names travel as the client's bytes, whether UTF-8 or not (surrogate escapes in Python).
"""
import argparse
import errno
import logging
import select
import socket
import struct
import sys


def say(*words):
    line = " ".join(str(w) for w in words) + "\n"
    sys.stdout.buffer.write(line.encode("utf-8", "surrogateescape"))
    sys.stdout.flush()


def receive_or_reset(peer):
    try:
        return peer.recv(4096)
    except ConnectionResetError:
        return b""


def never_greet(args):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(8)
    say("LISTENING", listener.getsockname()[1])
    peers = []
    while True:
        readable, _, _ = select.select([listener] + peers, [], [])
        for s in readable:
            if s is listener:
                peer, _ = listener.accept()
                peers.append(peer)
                say("CONNECTED")
            elif not receive_or_reset(s):
                peers.remove(s)
                s.close()
                say("DISCONNECTED")


def serve_ftp(args):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import DTPHandler, FTPHandler
    from pyftpdlib.ioloop import RetryError
    from pyftpdlib.servers import FTPServer

    authorizer = DummyAuthorizer()
    for spec, perm in ((args.user, "elradfmwMT"), (args.read_only_user, "elr")):
        if spec:
            name, _, password = spec.partition(":")
            authorizer.add_user(name, password, args.root, perm=perm)

    class TestDTPHandler(DTPHandler):
        stopped = False
        trickling = False

        def __init__(self, sock, cmd_channel):
            if args.behaviour == "trickle-data":
                # A small window: the client's bytes wait for the reads, not in the buffers.
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, args.trickle_bytes)
            DTPHandler.__init__(self, sock, cmd_channel)

        def faulty(self):
            return (args.behaviour != "normal" and self.file_obj is not None
                    and self.file_obj.name.endswith(args.fault_suffix)
                    and self.tot_bytes_received >= args.after)

        def handle_read(self):
            if self.stopped:
                return
            if args.behaviour == "trickle-data" and self.faulty():
                self.trickle()
                return
            if not self.faulty():
                DTPHandler.handle_read(self)
                if not self.faulty():
                    return
            self.stopped = True
            if args.behaviour == "drop-data":
                # A reset rather than an orderly close: the client must not take it for the end.
                self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                self._resp = ("426 Connection closed; transfer aborted.", logging.debug)
                say("DROPPED")
                self.close()
            else:
                # Still watched for a reset, never read again.
                self.modify_ioloop_events(0)
                say("STALLED")

        handle_read_event = handle_read

        def trickle(self):
            if not self.trickling:
                self.trickling = True
                say("TRICKLING")
            self.ac_in_buffer_size = args.trickle_bytes
            DTPHandler.handle_read(self)
            if not self._closed:
                # Not read again until the pause is over.
                self.modify_ioloop_events(0)
                self.ioloop.call_later(args.trickle_ms / 1000.0, self.resume)

        def resume(self):
            if not self._closed:
                self.modify_ioloop_events(self.ioloop.READ)

        # pyftpdlib takes a reset data connection for the end of the file, as it takes an orderly
        # close. Careful servers do not: here a reset leaves the upload incomplete.
        def cut(self):
            say("RESET")
            self._resp = ()  # no reply: the client that reset the upload has gone
            self.close()

        def recv(self, buffer_size):
            try:
                data = self.socket.recv(buffer_size)
            except ConnectionResetError:
                self.cut()
                return b""
            except (BlockingIOError, InterruptedError):
                raise RetryError
            if not data:
                if self.receive:
                    say("ENDED")
                self.handle_close()
            return data

        # A reset after the client's orderly end reads as EPIPE.
        def handle_close(self):
            if not self._closed and self.receive and \
                    self.socket.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) in (errno.ECONNRESET,
                                                                                  errno.EPIPE):
                self.cut()
            else:
                DTPHandler.handle_close(self)

    class TestHandler(FTPHandler):
        auth_failed_timeout = 0
        unicode_errors = "surrogateescape"
        dtp_handler = TestDTPHandler

        def on_connect(self):
            say("CONNECTED")

        def on_disconnect(self):
            say("DISCONNECTED")

        def pre_process_command(self, line, cmd, arg):
            say("CMD", "PASS ******" if cmd == "PASS" else line)
            return FTPHandler.pre_process_command(self, line, cmd, arg)

        def ftp_STOR(self, file, mode="w"):
            if args.behaviour == "mute-upload" and file.endswith(args.fault_suffix):
                say("MUTED")  # no reply, no data connection: the upload waits for ever
                return
            return FTPHandler.ftp_STOR(self, file, mode)

        def on_file_received(self, file):
            say("RECEIVED", file)

        def on_incomplete_file_received(self, file):
            say("INCOMPLETE", file)

    TestHandler.authorizer = authorizer
    server = FTPServer(("127.0.0.1", args.port), TestHandler)
    say("LISTENING", server.socket.getsockname()[1])
    server.serve_forever()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--behaviour", default="normal",
                        choices=["normal", "no-greeting", "drop-data", "stall-data", "trickle-data",
                                 "mute-upload"])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--root", default=".")
    parser.add_argument("--user", help="name:password, all rights in the root")
    parser.add_argument("--read-only-user", help="name:password, may list and read only")
    parser.add_argument("--after", type=int, default=256 * 1024,
                        help="bytes of an upload received before the drop or the stall")
    parser.add_argument("--trickle-bytes", type=int, default=64 * 1024,
                        help="bytes of each read of a trickled upload")
    parser.add_argument("--trickle-ms", type=int, default=100,
                        help="milliseconds between the reads of a trickled upload")
    parser.add_argument("--fault-suffix", default="",
                        help="only uploads whose names end with it meet the fault")
    args = parser.parse_args()
    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    if args.behaviour == "no-greeting":
        never_greet(args)
    else:
        serve_ftp(args)


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        pass
