#!/usr/bin/python3
# A Windows Media over HTTP server for the recording tests, on 127.0.0.1:PORT, serving one
# ASF file in frames. A request without "xPlayStrm=1" gets the header only; one with it gets
# the header and the data packets from the first one sent at "stream-time=" on, then the
# end-of-stream frame. Each request is appended to LOG with what was answered.
#   mms_server.py PORT FILE.asf LOG [--status CODE] [--close-after N,...]
# --status answers every request with that status; --close-after N ends the Nth play
# connection after its packets (counted from where it began) and half of the next one.
# The first line of LOG lists every packet's send time. Prints "ready" once it listens.
import socket
import struct
import sys

port, path, log_path = int(sys.argv[1]), sys.argv[2], sys.argv[3]
options = dict(zip(sys.argv[4::2], sys.argv[5::2]))
status = int(options.get('--status', 0))
close_after = [int(n) for n in options.get('--close-after', '').split(',') if n]

data = open(path, 'rb').read()
header_size = struct.unpack_from('<Q', data, 16)[0]
data_size = struct.unpack_from('<Q', data, header_size + 16)[0]
count = struct.unpack_from('<Q', data, header_size + 40)[0]
packet_size = (data_size - 50) // count
header = data[:header_size + 50]
packets = [data[header_size + 50 + i * packet_size:][:packet_size] for i in range(count)]


def send_time(packet):
    at = 1 + (packet[0] & 0x0F) if packet[0] & 0x80 else 0
    types = packet[at]
    width = lambda code: 4 if code == 3 else code
    at += 2 + width(types >> 5 & 3) + width(types >> 1 & 3) + width(types >> 3 & 3)
    return struct.unpack_from('<I', packet, at)[0]


def frame(kind, payload, location=0):
    if kind in b'HD':
        head = struct.pack('<IBBH', location, 0, 4, len(payload) + 8)
        return b'$' + kind + struct.pack('<H', len(payload) + 8) + head + payload
    return b'$' + kind + struct.pack('<H', len(payload)) + payload


times = [send_time(p) for p in packets]
log = open(log_path, 'a')
log.write('send-times: ' + ','.join(map(str, times)) + '\n\n')
log.flush()

listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(('127.0.0.1', port))
listener.listen(4)
print('ready', flush=True)
plays = 0
while True:
    connection, _ = listener.accept()
    request = b''
    while b'\r\n\r\n' not in request:
        chunk = connection.recv(4096)
        if not chunk:
            break
        request += chunk
    text = request.decode('latin-1')
    log.write(text.replace('\r\n', '\n').rstrip('\n') + '\n')
    answer = b'HTTP/1.0 200 OK\r\nContent-Type: application/vnd.ms.wms-hdr.asfv1\r\n' \
             b'Pragma: no-cache,client-id=4711,features="seekable,stridable"\r\n\r\n'
    if status:
        connection.sendall(b'HTTP/1.0 %d Refused\r\nContent-Length: 0\r\n\r\n' % status)
        log.write('=> status %d\n\n' % status)
    elif 'xPlayStrm=1' not in text:
        connection.sendall(answer + frame(b'H', header))
        log.write('=> header\n\n')
    else:
        start_ms = 0
        for item in text.replace('\r\n', ',').split(','):
            if item.strip().startswith('stream-time='):
                start_ms = int(item.strip()[len('stream-time='):])
        first = next((i for i, t in enumerate(times) if t >= start_ms), count)
        last = count
        if plays < len(close_after):
            last = min(count, first + close_after[plays])
        plays += 1
        body = answer + frame(b'H', header)
        for i in range(first, last):
            body += frame(b'D', packets[i], i)
        if last < count:
            body += frame(b'D', packets[last], last)[:packet_size // 2]
        else:
            body += frame(b'E', b'')
        connection.sendall(body)
        log.write('=> packets %d..%d%s\n\n' % (first, last - 1, '' if last == count else ' cut'))
    log.flush()
    connection.shutdown(socket.SHUT_RDWR)
    connection.close()
