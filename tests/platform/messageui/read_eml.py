#!/usr/bin/python3
# Prints what Python's email package reads in a message file, one item a line:
# from, to, cc, bcc (addresses joined by "|"), subject, date, message-id, charset, body, and
# one "attachment=name|type|hex of the bytes" line each. Line breaks and backslashes in texts
# are written as \n, \r and \\.
import sys
from email import policy
from email.parser import BytesParser


def esc(s):
    return s.replace('\\', '\\\\').replace('\r', '\\r').replace('\n', '\\n')


with open(sys.argv[1], 'rb') as f:
    msg = BytesParser(policy=policy.default).parse(f)

for field in ('From', 'To', 'Cc', 'Bcc'):
    header = msg[field]
    addresses = [a.addr_spec for a in header.addresses] if header is not None else []
    if field == 'From' and header is not None:
        addresses = ['%s <%s>' % (a.display_name, a.addr_spec) for a in header.addresses]
    print('%s=%s' % (field.lower(), esc('|'.join(addresses))))
print('subject=%s' % esc(str(msg['Subject'] or '')))
print('date=%s' % (msg['Date'].datetime.isoformat() if msg['Date'] is not None else ''))
print('message-id=%s' % ('yes' if msg['Message-ID'] and '@' in msg['Message-ID'] else 'no'))
print('type=%s' % msg.get_content_type())
body = msg.get_body(preferencelist=('plain', 'html'))
print('charset=%s' % (body.get_content_charset() if body is not None else ''))
print('body=%s' % esc(body.get_content() if body is not None else ''))
for part in msg.iter_attachments():
    print('attachment=%s|%s|%s|%s' % (esc(part.get_filename() or ''), part.get_content_type(),
                                      part['Content-Transfer-Encoding'],
                                      part.get_payload(decode=True).hex()))
