#!/bin/sh
# Makes tests/data/tone-stereo.mp3, the MP3 fixture of the MP3 import tests: 1.5 s at 44.1 kHz,
# left 1 kHz at half scale, right 2 kHz at quarter scale, 16-bit source, encoded by LAME at
# 128 kbit/s constant rate (the encoder's info frame carries delay and padding, so a gapless
# decoder gives back exactly 66,150 samples). Needs Debian's "lame" and python3.
set -e
cd "$(dirname "$0")"
python3 - <<'PY'
import math, struct, wave
rate, n = 44100, 66150
with wave.open("tone-stereo.wav", "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(rate)
    frames = bytearray()
    for i in range(n):
        l = int(round(0.5 * 32767 * math.sin(2 * math.pi * 1000 * i / rate)))
        r = int(round(0.25 * 32767 * math.sin(2 * math.pi * 2000 * i / rate)))
        frames += struct.pack("<hh", l, r)
    w.writeframes(bytes(frames))
PY
lame --silent -b 128 --cbr -m s tone-stereo.wav tone-stereo.mp3
rm tone-stereo.wav
