#!/usr/bin/env python3
"""Writes report_night.spoR: a two-hour recording with desaturation and pulse events, a stretch
without readings and a full person header, for the report tests. Deterministic."""
import struct

N = 7260  # 2 h 1 min
spo2 = []
pulse = []
seed = 12345


def rnd():
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
    return seed


for i in range(N):
    spo2.append(96 - (1 if rnd() % 7 == 0 else 0))
    pulse.append(66 + (i // 300) % 6)

# Desaturations: plateau, then a fall of one per second, then recovery.
for start, drop in [(400, 10), (900, 12), (1500, 15), (2300, 11), (3100, 18), (3900, 10),
                    (4700, 14), (5600, 22), (6400, 13), (6800, 4)]:
    base = 96
    for k in range(start - 30, start + 1):
        spo2[k] = base
    for k in range(1, drop + 1):
        spo2[start + k] = base - k
    for k in range(1, drop + 1):
        spo2[start + drop + k] = base - drop + k

# Pulse falls of 10 bpm over 9 s.
for start in (700, 2600, 5000):
    base = pulse[start]
    for k in range(start - 5, start + 1):
        pulse[k] = base
    for k in range(1, 10):
        pulse[start + k] = base - (10 * k) // 9
    for k in range(1, 6):
        pulse[start + 9 + k] = base - 10 + 2 * k

# Probe off for two minutes.
for i in range(4200, 4320):
    spo2[i] = 0
    pulse[i] = 0


def text(s, width):
    b = s.encode('utf-16-le')
    return b + b'\0' * (width - len(b))


header = struct.pack('<ii', 664, N)
header += text('03/05/24 22:07:09', 64)
header += text('Jane Roe', 64)
header += struct.pack('<iiii', 168, 72, 54, 2)
header += text('Snoring reported.\r\nStudy at home, one night.', 512)
assert len(header) == 664

with open('report_night.spoR', 'wb') as f:
    f.write(header)
    for p, s in zip(pulse, spo2):
        f.write(bytes([p, s]))
