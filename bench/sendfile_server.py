"""The reference for bench/audio_server.sh: a minimal loopback HTTP server that
answers every GET with "206 Partial Content" and the whole file through
sendfile(2), one connection at a time. Prints its port, serves until killed.
Usage: sendfile_server.py FILE
"""
import os
import socket
import sys


def serve(path):
    size = os.path.getsize(path)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)
    header = (f"HTTP/1.1 206 Partial Content\r\nContent-Type: audio/wav\r\nAccept-Ranges: bytes\r\n"
              f"Content-Range: bytes 0-{size - 1}/{size}\r\nContent-Length: {size}\r\n"
              f"Connection: close\r\n\r\n").encode()
    while True:
        connection, _ = listener.accept()
        with connection, open(path, "rb") as body:
            request = b""
            while b"\r\n\r\n" not in request:
                chunk = connection.recv(4096)
                if not chunk:
                    break
                request += chunk
            connection.sendall(header)
            connection.sendfile(body)


serve(sys.argv[1])
