#!/usr/bin/env python3
"""Tiles of known colours for the window tests.

  tile_fixture.py serve PORT_FILE LOG_FILE   a tile server on 127.0.0.1
  tile_fixture.py folder DIR Z X0 X1 Y0 Y1   a Z/X/Y.png tile folder
  tile_fixture.py share PPM R,G,B[,R,G,B...] share of a picture's pixels
                                             within 8 of the colours

The server answers /MODE/Z/X/Y.png and logs "USER-AGENT<TAB>PATH" per
request, and every request's header lines, then a blank line, in
LOG_FILE.headers. Every answer sets a cookie. MODE: ok (a chessboard of two
colours by x + y), huge (a 3 MB
answer), text (HTML, no picture), stall (answers nothing for 30 s),
redirect (to another host), e404, e500.
"""
import http.server, socketserver, struct, sys, time, zlib, os

OK_COLOURS = [(200, 90, 40), (40, 90, 200)]    # server tiles
FOLDER_COLOUR = (150, 40, 150)                  # tile folder


def png(colour, size=256):
    row = b"\0" + bytes(colour) * size
    raw = zlib.compress(row * size)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", raw) + chunk(b"IEND", b""))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, body, kind="image/png", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        # A server that would follow its users: the program must not send
        # it back.
        self.send_header("Set-Cookie", "track=%d; Path=/; Max-Age=86400" % time.time_ns())
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with open(self.server.log, "a") as log:
            log.write("%s\t%s\n" % (self.headers.get("User-Agent", ""), self.path))
        with open(self.server.log + ".headers", "a") as log:
            log.write("".join("%s: %s\n" % (k, v) for k, v in self.headers.items()) + "\n")
        parts = self.path.split("/")
        if len(parts) != 5 or not parts[4].endswith(".png"):
            return self.send(404, b"")
        mode, x, y = parts[1], int(parts[3]), int(parts[4][:-4])
        if mode == "ok":
            return self.send(200, png(OK_COLOURS[(x + y) % 2]),
                             extra=[("Cache-Control", "max-age=86400")])
        if mode == "huge":
            return self.send(200, png(OK_COLOURS[0]) + b"\0" * (3 << 20))
        if mode == "text":
            return self.send(200, b"<html><body>no tile here</body></html>", "text/html")
        if mode == "stall":
            time.sleep(30)
            return self.send(200, png(OK_COLOURS[0]))
        if mode == "redirect":
            return self.send(302, b"", extra=[("Location", "http://127.0.0.2:%d/ok/%s/%d/%d.png"
                                                % (self.server.server_address[1], parts[2], x, y))])
        if mode == "e500":
            return self.send(500, b"broken", "text/plain")
        return self.send(404, b"", "text/plain")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    what = sys.argv[1]
    if what == "serve":
        server = Server(("127.0.0.1", 0), Handler)
        server.log = sys.argv[3]
        open(server.log, "w").close()
        open(server.log + ".headers", "w").close()
        with open(sys.argv[2] + ".part", "w") as f:
            f.write(str(server.server_address[1]))
        os.rename(sys.argv[2] + ".part", sys.argv[2])
        server.serve_forever()
    elif what == "folder":
        root, z, x0, x1, y0, y1 = sys.argv[2], *map(int, sys.argv[3:8])
        data = png(FOLDER_COLOUR)
        for x in range(x0, x1 + 1):
            os.makedirs("%s/%d/%d" % (root, z, x), exist_ok=True)
            for y in range(y0, y1 + 1):
                with open("%s/%d/%d/%d.png" % (root, z, x, y), "wb") as f:
                    f.write(data)
    elif what == "share":
        with open(sys.argv[2], "rb") as f:
            data = f.read()
        # binary PPM: P6\nW H\n255\n
        header, rest = data.split(b"\n", 3)[:3], data.split(b"\n", 3)[3]
        w, h = map(int, header[1].split())
        nums = list(map(int, sys.argv[3].split(",")))
        colours = [tuple(nums[i:i + 3]) for i in range(0, len(nums), 3)]
        hits = 0
        for i in range(0, w * h * 3, 3):
            r, g, b = rest[i], rest[i + 1], rest[i + 2]
            if any(abs(r - c[0]) <= 8 and abs(g - c[1]) <= 8 and abs(b - c[2]) <= 8 for c in colours):
                hits += 1
        print("%.3f" % (hits / (w * h)))


if __name__ == "__main__":
    main()
