#!/usr/bin/env python3
"""Prints the HexPackets items of a Jyr GPIO port after LoadDefaultCommands and BuildHexPackets,
worked out from the default pin table: "Low" (pin state 1) then "High" (pin state 0), each
port 1 pins 1-25 then port 2 pins 1-25."""
import struct

MUTE, GAIN, GATE = 41, 18, 19


def arg(channel, group, value):
    return channel << 24 | group << 16 | (value & 0xFFFF)


# pin -> (Low command, High command); None is the blank command.
JYR = {3: ((MUTE, arg(255, 3, 2)), None), 4: ((MUTE, arg(255, 3, 1)), (MUTE, arg(255, 3, 0))),
       13: ((GAIN, arg(1, 2, 100)), None), 15: ((GAIN, arg(1, 2, -100)), None)}
for c, pin in zip((9, 10, 11, 12), (5, 7, 9, 11)):
    JYR[pin] = ((MUTE, arg(c, 2, 2)), None)
    JYR[pin + 1] = ((MUTE, arg(c, 2, 1)), (MUTE, arg(c, 2, 0)))
for gate, pin in zip((1, 2, 4, 8, 16, 32, 64, 128), range(17, 25)):
    JYR[pin] = ((GATE, gate), (GATE, gate))


def stored(command):
    number, argument = command if command else (0, 0)
    # The wire form, big-endian: '@', port 0, flags 0, type and id 254, command, one word,
    # checksum, argument. The checksum adds the seven other 16-bit words.
    wire = struct.pack(">BHBBBHHHI", 0x40, 0, 0, 254, 254, number, 1, 0, argument)
    words = struct.unpack(">8H", wire)
    checksum = sum(w for i, w in enumerate(words) if i != 5) & 0xFFFF
    # Kept in host (little-endian) order.
    return struct.pack("<BHBBBHHHI", 0x40, 0, 0, 254, 254, number, 1, checksum, argument).hex().upper()


for state in (0, 1):  # Low, High
    for port in (1, 2):
        for pin in range(1, 26):
            entry = JYR.get(pin) if port == 1 else None
            print(stored(entry[state] if entry else None))
