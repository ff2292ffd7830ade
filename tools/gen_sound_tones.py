#!/usr/bin/python3
"""Generates the panel's signal sounds: short sine tones as WAV files.

Usage: gen_sound_tones.py <output folder> [<qrc file>]

Writes <folder>/<group>/{Alarm,Start,End}.wav for the groups Global and
Gruppe1 to Gruppe6, PCM 16-bit mono: Global and Gruppe6 (the same sounds)
at 44.1 kHz, the others at 22.05 kHz. With a qrc file, also writes the resource list that
puts them under ":/sounds/".
"""

import math
import struct
import sys
import wave
from pathlib import Path

GROUPS = ["Global"] + ["Gruppe%d" % n for n in range(1, 7)]
HIGH_RATE_GROUPS = {"Global", "Gruppe6"}
# Tone frequency (Hz) and length (s) of each sound.
SOUNDS = {"Alarm.wav": (880.0, 0.5), "Start.wav": (660.0, 0.3), "End.wav": (440.0, 0.3)}


def write_tone(path, rate, frequency, seconds, pitch_step):
    frames = int(rate * seconds)
    samples = bytearray()
    for i in range(frames):
        fade = min(1.0, i / 200.0, (frames - i) / 200.0)
        value = int(12000 * fade * math.sin(2 * math.pi * frequency * pitch_step * i / rate))
        samples += struct.pack("<h", value)
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(bytes(samples))


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    root = Path(argv[1])
    entries = []
    for index, group in enumerate(GROUPS):
        rate = 44100 if group in HIGH_RATE_GROUPS else 22050
        # Gruppe6 holds the same sounds as Global.
        pitch_step = 1.0 if group == "Gruppe6" else 1.0 + 0.05 * index
        folder = root / group
        folder.mkdir(parents=True, exist_ok=True)
        for name, (frequency, seconds) in SOUNDS.items():
            write_tone(folder / name, rate, frequency, seconds, pitch_step)
            entries.append("%s/%s" % (group, name))
    if len(argv) == 3:
        lines = ['<RCC>', '    <qresource prefix="/sounds">']
        lines += ['        <file>%s</file>' % entry for entry in entries]
        lines += ['    </qresource>', '</RCC>', '']
        Path(argv[2]).write_text("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
