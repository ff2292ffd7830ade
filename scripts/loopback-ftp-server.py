"""A real FTP server on 127.0.0.1 with a free port, as the panel's platform
runs one for the boards' uploads: it serves <home> to the user root with any
password and refuses every other user. Once it listens it writes its port
into <port file> (renamed into place, so a reader never sees half a number).
SIGTERM ends it with status 0.

Usage: /usr/bin/python3 loopback-ftp-server.py <home> <port file>
(Debian's python3-pyftpdlib belongs to /usr/bin/python3.)
"""
import os
import signal
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class RootAuthorizer(DummyAuthorizer):
    def validate_authentication(self, username, password, handler):
        if not self.has_user(username):
            raise Exception("unknown user")


home, port_file = sys.argv[1], sys.argv[2]
authorizer = RootAuthorizer()
authorizer.add_user("root", "", home, perm="elradfmw")
FTPHandler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), FTPHandler)
signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(0))
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.socket.getsockname()[1]))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
