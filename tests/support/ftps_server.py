# A small FTP server for tests that requires TLS on the control and data
# connections (explicit AUTH TLS or SSL, then PROT P) and only stores files.
# Arguments: folder, user, password, certificate, key. Prints its port, then
# serves 127.0.0.1 until killed; each command is logged to <folder>/.ftps-log
# with whether it came over TLS.
import os, socket, ssl, sys, threading
root, user, password, cert, key = sys.argv[1:6]
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
# Session tickets stay on, as on common servers: over TLS 1.3 they arrive
# after the handshake on every data connection too.
log = open(os.path.join(root, ".ftps-log"), "a", buffering=1)

def session(conn):
    def reply(text):
        conn.sendall((text + "\r\n").encode())
    reply("220 ready")
    state = {"tls": False, "user": False, "in": False, "prot": False, "pasv": None}
    while True:
        line = b""
        while not line.endswith(b"\n"):
            c = conn.recv(1)
            if not c:
                return
            line += c
        cmd, _, arg = line.decode(errors="replace").strip().partition(" ")
        cmd = cmd.upper()
        log.write(cmd + (" tls" if state["tls"] else " plain") + "\n")
        if cmd == "AUTH" and arg.upper() in ("TLS", "SSL"):
            reply("234 go ahead")
            conn = context.wrap_socket(conn, server_side=True)
            state["tls"] = True
        elif not state["tls"]:
            reply("530 TLS required")
        elif cmd == "USER":
            state["user"] = arg == user
            reply("331 password")
        elif cmd == "PASS":
            state["in"] = state["user"] and arg == password
            reply("230 in" if state["in"] else "530 no")
        elif not state["in"]:
            reply("530 log in first")
        elif cmd == "PBSZ":
            reply("200 PBSZ=0")
        elif cmd == "PROT":
            state["prot"] = arg.upper() == "P"
            reply("200 ok")
        elif cmd == "PWD":
            reply('257 "/"')
        elif cmd in ("TYPE", "CWD"):
            reply("200 ok")
        elif cmd in ("EPSV", "PASV"):
            listener = socket.socket()
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            port = listener.getsockname()[1]
            state["pasv"] = listener
            if cmd == "EPSV":
                reply("229 passive (|||%d|)" % port)
            else:
                reply("227 passive (127,0,0,1,%d,%d)" % (port >> 8, port & 255))
        elif cmd == "STOR" and state["pasv"] and state["prot"]:
            name = os.path.basename(arg)
            reply("150 send")
            data, _ = state["pasv"].accept()
            state["pasv"].close()
            state["pasv"] = None
            data = context.wrap_socket(data, server_side=True)
            with open(os.path.join(root, name), "wb") as out:
                while True:
                    chunk = data.recv(65536)
                    if not chunk:
                        break
                    out.write(chunk)
            try:
                data.unwrap()
            except (ssl.SSLError, OSError):
                pass
            data.close()
            log.write("STORED " + name + "\n")
            reply("226 done")
        elif cmd == "QUIT":
            reply("221 bye")
            return
        else:
            reply("502 not here")

listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(8)
print(listener.getsockname()[1], flush=True)
while True:
    c, _ = listener.accept()
    threading.Thread(target=lambda c=c: (session(c), c.close()), daemon=True).start()
