# A loopback SMTP server for the mail tests (Debian python3-aiosmtpd): takes
# every mail and writes what it got to FOLDER/mail-N.txt, one "key=value" a
# line (binary values in hex): the envelope, whether TLS protected it, the
# sign-in, and the message as Python's mail parser reads it.
#
#   smtp_sink.py FOLDER tls|starttls|plain CERT KEY [USER PASSWORD]
#
# Prints "PORT <n>" once it listens on 127.0.0.1; runs until stdin closes.

import asyncio
import email
import email.policy
import logging
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

# aiosmtpd itself reads a field it calls deprecated on every sign-in.
logging.getLogger("mail.log").setLevel(logging.ERROR)

folder, mode, cert, key = sys.argv[1:5]
user = sys.argv[5].encode() if len(sys.argv) > 6 else None
password = sys.argv[6].encode() if len(sys.argv) > 6 else None

context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
context.load_cert_chain(cert, key)


def authenticator(server, session, envelope, mechanism, data):
    ok = isinstance(data, LoginPassword) and data.login == user and data.password == password
    return AuthResult(success=ok, handled=False, auth_data=data if ok else None)


class Handler:
    def __init__(self):
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        msg = email.message_from_bytes(envelope.original_content or envelope.content, policy=email.policy.default)
        lines = ["mail_from=" + envelope.mail_from]
        lines += ["rcpt=" + r for r in envelope.rcpt_tos]
        protected = server.transport.get_extra_info("ssl_object") is not None or server._tls_protocol is not None
        lines.append("tls=" + ("1" if protected else "0"))
        login = session.auth_data.login.decode() if isinstance(session.auth_data, LoginPassword) else ""
        lines.append("login=" + login)
        for name in ("from", "to", "cc", "subject"):
            lines.append(name + "=" + " ".join(str(msg.get(name, "")).split()))
        body = msg.get_body(preferencelist=("plain",))
        lines.append("body_hex=" + (body.get_content().encode().hex() if body else ""))
        for part in msg.iter_attachments():
            lines.append("attachment_name=" + (part.get_filename() or ""))
            lines.append("attachment_hex=" + part.get_payload(decode=True).hex())
        self.count += 1
        path = os.path.join(folder, "mail-%d.txt" % self.count)
        with open(path + ".part", "w") as out:
            out.write("\n".join(lines) + "\n")
        os.replace(path + ".part", path)
        return "250 OK"


handler = Handler()


def factory():
    return SMTP(handler, hostname="127.0.0.1", authenticator=authenticator if user else None,
                # TLS from the start protects the sign-in as well.
                auth_require_tls=mode != "tls", tls_context=context if mode == "starttls" else None,
                require_starttls=mode == "starttls")


async def main():
    loop = asyncio.get_running_loop()
    server = await loop.create_server(factory, "127.0.0.1", 0, ssl=context if mode == "tls" else None)
    print("PORT", server.sockets[0].getsockname()[1], flush=True)
    # Ends when the test closes our stdin.
    await loop.run_in_executor(None, sys.stdin.read)
    server.close()


asyncio.run(main())
