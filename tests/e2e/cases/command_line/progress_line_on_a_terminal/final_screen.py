"""Prints the screen that a typescript of util-linux's script leaves: the
lines between its first and last (script's own), with a carriage return
going back to the line's start, and ESC [ K erasing to the line's end."""
import sys

body = open(sys.argv[1], "rb").read().split(b"\n", 1)[1]
data = body[: body.rstrip(b"\n").rfind(b"\n") + 1]
lines, column = [bytearray()], 0
i = 0
while i < len(data):
    byte = data[i : i + 1]
    if data.startswith(b"\x1b[K", i):
        del lines[-1][column:]
        i += 3
        continue
    if byte == b"\r":
        column = 0
    elif byte == b"\n":
        lines.append(bytearray())
        column = 0
    else:
        line = lines[-1]
        line[column : column + 1] = byte
        column += 1
    i += 1
sys.stdout.buffer.write(b"\n".join(bytes(line) for line in lines) + b"\n")
