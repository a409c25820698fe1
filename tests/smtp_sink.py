#!/usr/bin/python3
"""A real SMTP server for the tests of the alerts' mail (Debian's python3-aiosmtpd).

Listens on a free loopback port and prints "listening PORT" once it takes connections,
then one JSON line per mail taken: {"from", "to", "data", "login", "tls"}, or
{"refused": true} for one refused.
  --starttls CERT KEY   offer STARTTLS and require it (and it alone allows a login)
  --refuse N            answer the first N mails with 451
  --user USER:PASSWORD  accept this login (over TLS only)
"""
import argparse
import asyncio
import json
import ssl

from aiosmtpd.smtp import SMTP, AuthResult


class Sink:
    def __init__(self, refuse):
        self.refuse = refuse

    async def handle_DATA(self, server, session, envelope):
        if self.refuse > 0:
            self.refuse -= 1
            print(json.dumps({"refused": True}), flush=True)
            return "451 4.3.0 try again later"
        login = session.auth_data if session.authenticated else None
        print(json.dumps({
            "from": envelope.mail_from,
            "to": envelope.rcpt_tos,
            "data": envelope.original_content.decode("utf-8", "replace"),
            "login": login,
            "tls": session.ssl is not None,
        }), flush=True)
        return "250 OK"


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--starttls", nargs=2)
    parser.add_argument("--refuse", type=int, default=0)
    parser.add_argument("--user")
    args = parser.parse_args()
    context = None
    if args.starttls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(*args.starttls)

    def check(server, session, envelope, mechanism, auth_data):
        user, _, password = (args.user or "").partition(":")
        good = (auth_data.login.decode(), auth_data.password.decode()) == (user, password)
        return AuthResult(success=good, auth_data=user if good else None)

    handler = Sink(args.refuse)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: SMTP(handler, tls_context=context, require_starttls=context is not None,
                     authenticator=check if args.user else None,
                     auth_require_tls=True, hostname="sink.test"),
        "127.0.0.1", 0)
    print("listening", server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


asyncio.run(main())
